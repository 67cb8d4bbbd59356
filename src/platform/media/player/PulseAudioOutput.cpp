#include "platform/media/player/PulseAudioOutput.h"

#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/thread-mainloop.h>
#include <pulse/volume.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace ostrel::player {
namespace {

// How far ahead the output is fed (a loaded machine may keep the feeding
// thread, or the audio server, from running for much of that), and how much
// is queued before a segment starts to play. Pausing and seeking drop what
// is queued, so neither waits for it.
constexpr double bufferSeconds = 1.0;
constexpr double startSeconds = 0.2;

void onStreamWake(pa_stream*, void* userdata)
{
    static_cast<PulseConnection*>(userdata)->signal();
}

void onStreamWrite(pa_stream*, size_t, void* userdata)
{
    static_cast<PulseConnection*>(userdata)->signal();
}

void unrefOperation(pa_operation* operation)
{
    if (operation)
        pa_operation_unref(operation);
}

pa_cvolume streamVolume(int channels, float volume)
{
    pa_cvolume levels;
    pa_cvolume_set(&levels, unsigned(channels), pa_sw_volume_from_linear(double(volume)));
    return levels;
}

// The end of an operation the output waits for (a drain, a volume set).
struct OperationResult {
    const PulseConnection* connection;
    bool done = false;
};

void onOperationDone(OperationResult* result)
{
    result->done = true;
    result->connection->signal();
}

void onDrained(pa_stream*, int, void* userdata)
{
    onOperationDone(static_cast<OperationResult*>(userdata));
}

void onVolumeSet(pa_context*, int, void* userdata)
{
    onOperationDone(static_cast<OperationResult*>(userdata));
}

}  // namespace

std::unique_ptr<PulseAudioOutput> PulseAudioOutput::create()
{
    auto connection = PulseConnection::shared(nullptr);
    if (!connection)
        return nullptr;
    return std::unique_ptr<PulseAudioOutput>(new PulseAudioOutput(std::move(connection)));
}

PulseAudioOutput::PulseAudioOutput(std::shared_ptr<PulseConnection> connection)
    : connection_(std::move(connection))
{
}

PulseAudioOutput::~PulseAudioOutput()
{
    PulseLock lock(*connection_);
    dropStream();
    releaseStandby();
}

void PulseAudioOutput::dropStream()
{
    ++segment_;
    failed_ = false; // a failure belongs to the segment it ended
    if (!stream_)
        return;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    // The ended stream stays connected, silent and corked, until the next
    // one plays: a sink left without streams falls back to its longest
    // latency and may then take a long time to start the next one.
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) {
        unrefOperation(pa_stream_cork(stream_, 1, nullptr, nullptr));
        unrefOperation(pa_stream_flush(stream_, nullptr, nullptr));
    }
    releaseStandby();
    standby_ = stream_;
    stream_ = nullptr;
    connection_->signal();
}

void PulseAudioOutput::releaseStandby()
{
    if (!standby_)
        return;
    pa_stream_disconnect(standby_);
    pa_stream_unref(standby_);
    standby_ = nullptr;
}

bool PulseAudioOutput::streamUsable(uint64_t segment) const
{
    return segment == segment_ && stream_ && !failed_
           && PA_STREAM_IS_GOOD(pa_stream_get_state(stream_));
}

bool PulseAudioOutput::begin(int sampleRate, int channels)
{
    PulseLock lock(*connection_);
    dropStream();
    if (!connection_->isConnected()) {
        failed_ = true;
        return false;
    }
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, uint32_t(sampleRate), uint8_t(channels)};
    stream_ = pa_stream_new(connection_->context(), "Playback", &sampleFormat, nullptr);
    if (!stream_) {
        failed_ = true;
        return false;
    }
    bytesPerFrame_ = int(sizeof(float)) * channels;
    channels_ = channels;
    pa_stream_set_state_callback(stream_, onStreamWake, connection_.get());
    pa_stream_set_write_callback(stream_, onStreamWrite, connection_.get());
    pa_buffer_attr attributes{};
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = uint32_t(pa_usec_to_bytes(pa_usec_t(bufferSeconds * 1e6), &sampleFormat));
    attributes.prebuf = uint32_t(pa_usec_to_bytes(pa_usec_t(startSeconds * 1e6), &sampleFormat));
    attributes.minreq = uint32_t(-1);
    attributes.fragsize = uint32_t(-1);
    const auto flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING
                                         | PA_STREAM_AUTO_TIMING_UPDATE
                                         | PA_STREAM_ADJUST_LATENCY);
    const pa_cvolume levels = streamVolume(channels, volume_);
    if (pa_stream_connect_playback(stream_, nullptr, &attributes, flags, &levels, nullptr) < 0) {
        dropStream();
        return false;
    }
    const uint64_t segment = segment_;
    while (segment == segment_ && stream_ && pa_stream_get_state(stream_) == PA_STREAM_CREATING)
        connection_->wait();
    if (segment == segment_) {
        releaseStandby();
        // PipeWire's PulseAudio service ignores the volume given at connect
        // (PulseAudio applies it): the stream's volume is set again, and no
        // sample is written until the server has taken it, so a muted or
        // quieter track is never heard louder, not even at its start. This
        // also takes a change made while the stream was being made.
        setVolumeAndWait(segment);
    }
    return streamUsable(segment);
}

void PulseAudioOutput::setVolumeAndWait(uint64_t segment)
{
    if (!streamUsable(segment))
        return;
    const pa_cvolume levels = streamVolume(channels_, volume_);
    OperationResult result{connection_.get()};
    pa_operation* operation = pa_context_set_sink_input_volume(connection_->context(),
                                                               pa_stream_get_index(stream_), &levels,
                                                               onVolumeSet, &result);
    waitForOperation(operation, result.done, segment);
}

bool PulseAudioOutput::waitForOperation(pa_operation* operation, const bool& done, uint64_t segment)
{
    if (!operation)
        return false;
    while (!done && streamUsable(segment))
        connection_->wait();
    // A reset while waiting dropped the stream; cancel so the callback never
    // touches its result after this returns.
    pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return done;
}

bool PulseAudioOutput::write(const float* samples, int frames)
{
    PulseLock lock(*connection_);
    const uint64_t segment = segment_;
    auto bytes = reinterpret_cast<const uint8_t*>(samples);
    size_t remaining = size_t(frames) * size_t(bytesPerFrame_);
    while (remaining > 0) {
        if (!streamUsable(segment))
            return false;
        size_t room = pa_stream_writable_size(stream_);
        if (room == size_t(-1))
            return false;
        if (room == 0) {
            // Poll rather than wait for the write callback: a missed wake-up
            // must not stall the sound.
            pa_threaded_mainloop_unlock(connection_->mainloop());
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
            pa_threaded_mainloop_lock(connection_->mainloop());
            continue;
        }
        room = std::min(room, remaining);
        room -= room % size_t(bytesPerFrame_);
        if (room == 0)
            room = size_t(bytesPerFrame_);
        if (pa_stream_write(stream_, bytes, room, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return false;
        bytes += room;
        remaining -= room;
    }
    return true;
}

bool PulseAudioOutput::drain()
{
    PulseLock lock(*connection_);
    const uint64_t segment = segment_;
    if (!streamUsable(segment))
        return false;
    OperationResult result{connection_.get()};
    const bool drained = waitForOperation(pa_stream_drain(stream_, onDrained, &result), result.done, segment);
    return drained && segment == segment_;
}

void PulseAudioOutput::reset()
{
    PulseLock lock(*connection_);
    dropStream();
}

double PulseAudioOutput::playedSeconds() const
{
    PulseLock lock(*connection_);
    if (!stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY)
        return 0;
    pa_usec_t played = 0;
    if (pa_stream_get_time(stream_, &played) < 0)
        return 0;
    return double(played) / 1e6;
}

double PulseAudioOutput::queueSeconds() const
{
    PulseLock lock(*connection_);
    if (!stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY)
        return 0;
    const pa_buffer_attr* attributes = pa_stream_get_buffer_attr(stream_);
    const pa_sample_spec* format = pa_stream_get_sample_spec(stream_);
    if (!attributes || !format)
        return 0;
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    const pa_usec_t sink = timing ? timing->configured_sink_usec : 0;
    return double(pa_bytes_to_usec(attributes->tlength, format) + sink) / 1e6;
}

void PulseAudioOutput::setVolume(float volume)
{
    PulseLock lock(*connection_);
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    applyVolume();
}

void PulseAudioOutput::applyVolume()
{
    if (!stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY)
        return;
    const pa_cvolume levels = streamVolume(channels_, volume_);
    unrefOperation(pa_context_set_sink_input_volume(connection_->context(), pa_stream_get_index(stream_), &levels,
                                                    nullptr, nullptr));
}

bool PulseAudioOutput::failed() const
{
    PulseLock lock(*connection_);
    return failed_ || !connection_->isConnected()
           || (stream_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)));
}

}  // namespace ostrel::player
