/*
 * Turns PulseAudio's asynchronous playback calls into blocking ones. open() connects a stream with
 * a short buffer and waits until it is ready, write() feeds it as room appears and works out when
 * its first frame will be heard, and drain() waits for the end. The callbacks only signal the
 * connection, which wakes the call waiting under its lock.
 */
#include "platform/pulse/PulsePlaybackStream.h"

#include "platform/pulse/PulseClock.h"

#include <pulse/pulseaudio.h>


namespace ostrel {
namespace {

void wakeConnection(pa_stream*, void* connection)
{
    static_cast<PulseConnection*>(connection)->signal();
}

void wakeOnSuccess(pa_stream*, int, void* connection)
{
    static_cast<PulseConnection*>(connection)->signal();
}

} // namespace

std::unique_ptr<PulsePlaybackStream> PulsePlaybackStream::open(std::shared_ptr<PulseConnection> connection,
                                                               const QString& sinkName, int sampleRate,
                                                               int channels, QString* error)
{
    // Reads the context's last error, so it is used only once connection is known not to be null,
    // and before another call can change that error.
    auto fail = [&](const QString& what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(what, QString::fromUtf8(pa_strerror(pa_context_errno(connection->context()))));
        return nullptr;
    };
    if (!connection || !connection->isConnected()) {
        if (error)
            *error = QStringLiteral("The audio server is not available.");
        return nullptr;
    }
    // Declared before the lock, so an early return releases the lock first and only then runs the
    // destructor, which closes the stream.
    std::unique_ptr<PulsePlaybackStream> result(new PulsePlaybackStream);
    result->connection_ = connection;
    result->channels_ = channels;
    result->sampleRate_ = sampleRate;
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, uint32_t(sampleRate), uint8_t(channels)};
    PulseLock lock(*connection);
    result->stream_ = pa_stream_new(connection->context(), "Ostrel playback", &sampleFormat, nullptr);
    if (!result->stream_)
        return fail(QStringLiteral("Could not play sound"));
    pa_stream_set_state_callback(result->stream_, &wakeConnection, connection.get());
    pa_stream_set_write_callback(result->stream_, [](pa_stream*, std::size_t, void* c) {
        static_cast<PulseConnection*>(c)->signal();
    }, connection.get());
    pa_buffer_attr attributes;
    attributes.maxlength = uint32_t(-1);
    // 40 ms of sound: at 48000 Hz stereo, 48000 × 8 × 0.04 = 15360 bytes. PA_STREAM_ADJUST_LATENCY
    // makes this a target for the whole latency, not for this buffer alone.
    attributes.tlength = uint32_t(pa_usec_to_bytes(40000, &sampleFormat));
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = uint32_t(-1);
    attributes.fragsize = uint32_t(-1);
    const QByteArray sink = sinkName.toUtf8();
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE
                                         | PA_STREAM_INTERPOLATE_TIMING);
    if (pa_stream_connect_playback(result->stream_, sink.isEmpty() ? nullptr : sink.constData(), &attributes,
                                   flags, nullptr, nullptr) < 0)
        return fail(QStringLiteral("Could not play sound"));
    if (!connection->waitUntilReady(result->stream_))
        return fail(QStringLiteral("Could not play sound"));
    return result;
}

PulsePlaybackStream::~PulsePlaybackStream()
{
    if (connection_)
        connection_->closeStream(stream_);
}

std::optional<std::int64_t> PulsePlaybackStream::write(const float* interleaved, std::size_t frames)
{
    PulseLock lock(*connection_);
    std::optional<std::int64_t> startNs;
    const std::size_t frameBytes = sizeof(float) * std::size_t(channels_);
    std::size_t done = 0;
    while (done < frames) {
        if (pa_stream_get_state(stream_) != PA_STREAM_READY)
            return std::nullopt;
        // Rounded down to whole frames: room for less than one counts as none. After a wait the
        // state is checked again, since a broken stream wakes this loop too.
        const std::size_t writable = pa_stream_writable_size(stream_) / frameBytes;
        if (writable == 0) {
            connection_->wait();
            continue;
        }
        if (!startNs) {
            // A fresh report of the server's timing rather than one
            // interpolated from the last: on a busy machine that drifts.
            connection_->waitFor(pa_stream_update_timing_info(stream_, &wakeOnSuccess, connection_.get()));
            pa_usec_t latency = 0;
            int negative = 0;
            if (pa_stream_get_latency(stream_, &latency, &negative) < 0 || negative)
                latency = 0;
            // Taken once, before the first write, so the latency is that of the sample about to be
            // queued. A latency of 30000 µs puts the start 30000000 ns from now.
            startNs = pulseClockNowNs() + std::int64_t(latency) * 1000;
        }
        const std::size_t count = std::min(writable, frames - done);
        // Without a free callback the library copies the samples, so the caller may reuse its
        // buffer. With room for 1920 frames each time, 4000 frames go out as 1920, 1920 and 160.
        if (pa_stream_write(stream_, interleaved + done * std::size_t(channels_), count * frameBytes, nullptr, 0,
                            PA_SEEK_RELATIVE)
            < 0)
            return std::nullopt;
        done += count;
    }
    return startNs;
}

void PulsePlaybackStream::drain()
{
    PulseLock lock(*connection_);
    if (pa_stream_get_state(stream_) != PA_STREAM_READY)
        return;
    connection_->waitFor(pa_stream_drain(stream_, &wakeOnSuccess, connection_.get()));
}

} // namespace ostrel
