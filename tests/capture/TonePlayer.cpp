/*
 * Plays a lead of silence, a sine and a short tail through one mono playback stream, in that
 * order. The time returned is the one the stream reports for the write of the tone.
 */
#include "TonePlayer.h"

#include "platform/pulse/PulsePlaybackStream.h"

#include <cmath>
#include <vector>

namespace ostrel::test {

std::optional<std::int64_t> playToneBurst(const QString& sink, double leadSeconds, double toneSeconds, double hz)
{
    constexpr int rate = 48000;
    QString error;
    auto connection = PulseConnection::open(QStringLiteral("Ostrel test"), &error);
    if (!connection)
        return std::nullopt;
    auto stream = PulsePlaybackStream::open(connection, sink, rate, 1, &error);
    if (!stream)
        return std::nullopt;
    // The lead sets the tone apart from the stream's start: 0.5 s is 24000 samples.
    std::vector<float> silence(std::size_t(leadSeconds * rate), 0.0f);
    if (!stream->write(silence.data(), silence.size()))
        return std::nullopt;
    std::vector<float> tone(std::size_t(toneSeconds * rate));
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * float(std::sin(2 * M_PI * hz * double(i) / rate));
    const std::optional<std::int64_t> start = stream->write(tone.data(), tone.size());
    // 9600 samples, 200 ms, follow the tone; drain then comes before the stream is destroyed on
    // return.
    std::vector<float> tail(rate / 5, 0.0f);
    stream->write(tail.data(), tail.size());
    stream->drain();
    return start;
}

} // namespace ostrel::test
