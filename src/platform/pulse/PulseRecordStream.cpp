/*
 * Pushes a source's sound to a handler in chunks, each with a capture time worked out from a frame
 * count. open() settles the format, connects and waits; PulseAudio then calls onRead() and
 * onState() on the connection's thread. onRead() passes fragments to deliver(), which holds them
 * back until the time of frame 0 is estimated and then sends them on through publish(). onState()
 * reports a lost stream through fail().
 */
#include "platform/pulse/PulseRecordStream.h"

#include "platform/pulse/PulseClock.h"

#include <pulse/pulseaudio.h>

#include <cstring>
#include <vector>

namespace ostrel {
namespace {

QString serverError(const PulseConnection& connection)
{
    return QString::fromUtf8(pa_strerror(pa_context_errno(connection.context())));
}

} // namespace

std::unique_ptr<PulseRecordStream> PulseRecordStream::open(std::shared_ptr<PulseConnection> connection,
                                                           const QString& sourceName, Format format,
                                                           DataHandler onData, FailureHandler onFailure,
                                                           QString* error)
{
    auto setError = [error](const QString& text) {
        if (error)
            *error = text;
    };
    if (!connection || !connection->isConnected()) {
        setError(QStringLiteral("The audio server is not available."));
        return nullptr;
    }
    const std::optional<PulseSourceInfo> info = connection->source(sourceName);
    if (!info) {
        setError(QStringLiteral("The audio device \"%1\" is not available.").arg(sourceName));
        return nullptr;
    }
    if (format.sampleRate <= 0)
        format.sampleRate = info->sampleRate;
    if (format.channels <= 0)
        format.channels = info->channels;
    pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, uint32_t(format.sampleRate), uint8_t(format.channels)};
    if (!pa_sample_spec_valid(&sampleFormat)) {
        setError(QStringLiteral("The audio device \"%1\" has an unusable format.").arg(sourceName));
        return nullptr;
    }

    // Connection, format and handlers are filled in before the stream gets its callbacks, which
    // read them from the mainloop thread.
    std::unique_ptr<PulseRecordStream> result(new PulseRecordStream);
    result->connection_ = connection;
    result->format_ = format;
    result->onData_ = std::move(onData);
    result->onFailure_ = std::move(onFailure);

    PulseLock lock(*connection);
    pa_channel_map map;
    pa_channel_map_init_extend(&map, sampleFormat.channels, PA_CHANNEL_MAP_DEFAULT);
    result->stream_ = pa_stream_new(connection->context(), "Ostrel recording", &sampleFormat, &map);
    if (!result->stream_) {
        setError(QStringLiteral("Could not record from the audio device: %1").arg(serverError(*connection)));
        return nullptr;
    }
    pa_stream_set_state_callback(result->stream_, &PulseRecordStream::onState, result.get());
    pa_stream_set_read_callback(result->stream_, &PulseRecordStream::onRead, result.get());
    // About 20 ms fragments keep the latency, and so the timing error, small.
    pa_buffer_attr attributes;
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = uint32_t(-1);
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = uint32_t(-1);
    // At 48000 Hz stereo this is 48000 × 8 × 0.02 = 7680 bytes.
    attributes.fragsize = uint32_t(pa_usec_to_bytes(20000, &sampleFormat));
    // PA_STREAM_DONT_MOVE ties the stream to this source: losing the source ends the stream and
    // reaches onState(), where otherwise the server could go on with another device.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE
                                         | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_DONT_MOVE);
    const QByteArray source = sourceName.toUtf8();
    result->failed_ = true; // a stream that never ran reports through open() alone
    if (pa_stream_connect_record(result->stream_, source.constData(), &attributes, flags) < 0) {
        setError(QStringLiteral("Could not record from the audio device: %1").arg(serverError(*connection)));
        // The callbacks go first because they point to an object about to be destroyed. stream_ is
        // cleared after the unref so that the destructor does not pass on a released pointer.
        pa_stream_set_state_callback(result->stream_, nullptr, nullptr);
        pa_stream_set_read_callback(result->stream_, nullptr, nullptr);
        pa_stream_unref(result->stream_);
        result->stream_ = nullptr;
        return nullptr;
    }
    if (!connection->waitUntilReady(result->stream_)) {
        setError(QStringLiteral("Could not record from the audio device: %1").arg(serverError(*connection)));
        return nullptr; // the destructor disconnects it, after the lock is released
    }
    // Still under the lock, so no state change falls between the wait and this line. Handlers can
    // run as soon as the lock is released, possibly before the caller has the returned pointer.
    result->failed_ = false;
    return result;
}

PulseRecordStream::~PulseRecordStream()
{
    connection_->closeStream(stream_);
}

void PulseRecordStream::onState(pa_stream* stream, void* self)
{
    auto* recorder = static_cast<PulseRecordStream*>(self);
    recorder->connection_->signal();
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
        recorder->fail(QStringLiteral("The audio device stopped delivering sound."));
}

void PulseRecordStream::fail(const QString& message)
{
    if (failed_)
        return;
    // Set before the handler runs, so a further state change cannot report the loss twice.
    failed_ = true;
    if (onFailure_)
        onFailure_(message);
}

void PulseRecordStream::onRead(pa_stream* stream, std::size_t, void* self)
{
    auto* recorder = static_cast<PulseRecordStream*>(self);
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0) {
        if (pa_stream_peek(stream, &data, &bytes) < 0)
            return;
        // No length means an empty buffer, which must not be dropped; a hole has a length and must
        // be.
        if (bytes == 0)
            return;
        recorder->deliver(data, bytes); // data == nullptr marks a hole: delivered as silence
        pa_stream_drop(stream);
    }
}

void PulseRecordStream::deliver(const void* data, std::size_t bytes)
{
    const std::size_t frameBytes = sizeof(float) * std::size_t(format_.channels);
    const std::size_t frames = bytes / frameBytes;
    if (frames == 0)
        return;
    const std::int64_t nowNs = pulseClockNowNs();
    // Where frame 0 must have been captured for this chunk's last frame to
    // be captured by now; the smallest such value over a short window is
    // the best estimate (the chunk that waited least).
    const std::uint64_t endFrame = framesDelivered_ + frames;
    // At 48000 Hz, 960 frames arriving at 1030 ms give 1030 - 20 = 1010 ms. If the next 960 arrive
    // at 1045 ms, the bound is 1045 - 40 = 1005 ms, and this smaller value becomes the anchor.
    const std::int64_t bound = nowNs - std::int64_t(endFrame * 1000000000ull / std::uint64_t(format_.sampleRate));
    framesDelivered_ = endFrame;
    if (!anchored_) {
        // An empty held_ marks the first chunk: anchorNs_ holds no estimate yet, so the bound is
        // taken as it is. Both checks must therefore come before the push_back below.
        if (held_.empty() || bound < anchorNs_)
            anchorNs_ = bound;
        if (held_.empty())
            calibrationEndNs_ = nowNs + kCalibrationNs;
        std::vector<float> samples(frames * std::size_t(format_.channels), 0.0f);
        if (data)
            std::memcpy(samples.data(), data, bytes - bytes % frameBytes);
        held_.push_back(std::move(samples));
        if (nowNs < calibrationEndNs_)
            return;
        // The chunk that reached the deadline is already in held_ and goes out in this loop; the
        // return after it keeps that chunk from being published twice.
        anchored_ = true;
        std::uint64_t frame = 0;
        for (const std::vector<float>& chunk : held_) {
            const std::size_t count = chunk.size() / std::size_t(format_.channels);
            publish(chunk.data(), count, frame);
            frame += count;
        }
        held_.clear();
        return;
    }
    if (data) {
        // Hands on the server's own memory without a copy; it is valid only until onRead() drops
        // the fragment.
        publish(static_cast<const float*>(data), frames, endFrame - frames);
    } else {
        std::vector<float> silence(frames * std::size_t(format_.channels), 0.0f);
        publish(silence.data(), frames, endFrame - frames);
    }
}

void PulseRecordStream::publish(const float* samples, std::size_t frames, std::uint64_t firstFrame)
{
    if (!onData_)
        return;
    // Counted from frame 0 and not added up chunk by chunk, so rounding does not pile up. With the
    // anchor at 1005 ms, frame 960 at 48000 Hz gets 1025 ms.
    const std::int64_t firstFrameNs
        = anchorNs_ + std::int64_t(firstFrame * 1000000000ull / std::uint64_t(format_.sampleRate));
    onData_(samples, frames, firstFrameNs);
}

} // namespace ostrel
