/*
 * Runs ffmpeg and ffprobe as child processes to create test sounds and read back what a rendered
 * file contains. The writers build a filter expression and report success as a bool, whereas the
 * readers ignore the exit state and return empty or zero values when the tool fails. Decoding
 * probes the file first, because the raw sample stream doesn't say how many channels it
 * interleaves.
 */
#include "AudioMeasure.h"
#include "common/HangLimit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ostrel::test {
namespace {

QByteArray run(const QString& program, const QStringList& arguments, bool* ok = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    // A program that can't be started or runs past the limit makes this false, and ok with it.
    // Output read so far is returned even then, so callers that leave ok out see a failure only as
    // missing data.
    const bool finished = process.waitForFinished(test::hangLimitMs());
    const QByteArray output = process.readAllStandardOutput();
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return output;
}

bool ffmpeg(const QStringList& arguments)
{
    bool ok = false;
    // Without -y ffmpeg would ask before replacing an existing file, and nobody is there to
    // answer.
    run(QStringLiteral("ffmpeg"), QStringList {"-hide_banner", "-loglevel", "error", "-y"} + arguments, &ok);
    return ok;
}

} // namespace

bool writeTone(const QString& path, const ToneRecipe& recipe)
{
    // Decibels to linear amplitude: -40 dB gives 10^(-2) = 0.01. The lt() factor is 1 until the
    // tone's length is reached and 0 afterwards, which produces the trailing silence; its comma is
    // escaped because a bare one would end the filter.
    const double amplitude = std::pow(10.0, recipe.peakDb / 20.0);
    // One expression per channel, so every channel carries the full level.
    const QString channel = QStringLiteral("%1*sin(2*PI*%2*t)*lt(t\\,%3)")
                                .arg(amplitude, 0, 'g', 10)
                                .arg(recipe.frequencyHz)
                                .arg(recipe.seconds);
    QStringList channels;
    for (int index = 0; index < recipe.channels; ++index)
        channels << channel;
    const QString tone = QStringLiteral("aevalsrc=%1:s=%2:d=%3")
                             .arg(channels.join('|'))
                             .arg(recipe.sampleRate)
                             .arg(recipe.seconds + recipe.silenceAfterSeconds);
    return ffmpeg({"-f", "lavfi", "-i", tone, "-c:a", "pcm_s16le", path});
}

bool writeNoise(const QString& path, double seconds, int sampleRate)
{
    // The fixed seed makes the same noise on every run, and -ac 2 spreads the single generated
    // channel over two.
    const QString noise = QStringLiteral("anoisesrc=c=pink:a=0.25:seed=7:r=%1:d=%2").arg(sampleRate).arg(seconds);
    return ffmpeg({"-f", "lavfi", "-i", noise, "-ac", "2", "-c:a", "pcm_s16le", path});
}

StreamInfo probe(const QString& path)
{
    const QByteArray json = run(QStringLiteral("ffprobe"),
        {"-v", "error", "-select_streams", "a:0", "-show_streams", "-show_format", "-of", "json", path});
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    const QJsonObject stream = root.value("streams").toArray().at(0).toObject();
    StreamInfo info;
    info.codec = stream.value("codec_name").toString();
    info.channels = stream.value("channels").toInt();
    // ffprobe writes the sample rate, bit rate and duration as JSON strings but the channel count
    // as a number, so a direct toInt() here would give 0.
    info.sampleRate = stream.value("sample_rate").toString().toInt();
    info.bitRate = stream.value("bit_rate").toString().toLongLong();
    info.durationSeconds = root.value("format").toObject().value("duration").toString().toDouble();
    return info;
}

std::vector<std::vector<float>> decode(const QString& path)
{
    const int channels = probe(path).channels;
    if (channels <= 0)
        return {};
    const QByteArray raw = run(QStringLiteral("ffmpeg"),
        {"-hide_banner", "-loglevel", "error", "-i", path, "-f", "f32le", "-c:a", "pcm_f32le", "-"});
    // Whole frames only; a partial one at the end is dropped by the division.
    const size_t frames = static_cast<size_t>(raw.size()) / sizeof(float) / static_cast<size_t>(channels);
    std::vector<std::vector<float>> result(static_cast<size_t>(channels), std::vector<float>(frames));
    for (size_t frame = 0; frame < frames; ++frame) {
        for (size_t channel = 0; channel < result.size(); ++channel) {
            float sample;
            // Samples are interleaved: in stereo, frame 2 of channel 1 is sample 2 * 2 + 1 = 5, at
            // byte 20. Copying the bytes avoids reading a float from an unaligned address, and
            // relies on a little-endian host.
            std::memcpy(&sample, raw.constData() + (frame * result.size() + channel) * sizeof(float), sizeof sample);
            result[channel][frame] = sample;
        }
    }
    return result;
}

double rmsDb(const std::vector<float>& samples, int sampleRate, double fromSeconds, double toSeconds)
{
    // Times past the end are cut to the last sample, so a range wholly outside the data is empty
    // and reports -200. Silence gives the same value, since the 1e-20 floor below also keeps the
    // logarithm finite.
    const size_t from = std::min(samples.size(), static_cast<size_t>(fromSeconds * sampleRate));
    const size_t to = std::min(samples.size(), static_cast<size_t>(toSeconds * sampleRate));
    if (to <= from)
        return -200;
    double sum = 0;
    for (size_t index = from; index < to; ++index)
        sum += static_cast<double>(samples[index]) * samples[index];
    return 10 * std::log10(std::max(sum / static_cast<double>(to - from), 1e-20));
}

} // namespace ostrel::test
