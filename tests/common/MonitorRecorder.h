#pragma once
// Records what reaches the test's null sink, through the monitor of the
// default sink: 48 kHz interleaved stereo floats, gathered on the audio
// connection's thread. Header only: used by the programs that link the
// audio server's connection.

#include "platform/pulse/PulseConnection.h"

#include <pulse/stream.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace ostrel::test {

class MonitorRecorder {
public:
    MonitorRecorder() : connection_(PulseConnection::shared(nullptr))
    {
        if (!connection_)
            return;
        // By name: PipeWire's PulseAudio service takes "@DEFAULT_MONITOR@"
        // for the default source (the microphone).
        const QByteArray monitor = connection_->defaultSinkMonitor().toUtf8();
        PulseLock lock(*connection_);
        const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, 48000, 2};
        stream_ = pa_stream_new(connection_->context(), "Monitor", &sampleFormat, nullptr);
        pa_stream_set_read_callback(stream_, onRead, this);
        pa_buffer_attr attributes{};
        attributes.maxlength = uint32_t(-1);
        attributes.fragsize = uint32_t(pa_usec_to_bytes(10000, &sampleFormat));
        pa_stream_connect_record(stream_, monitor.constData(), &attributes,
                                 PA_STREAM_ADJUST_LATENCY);
    }
    ~MonitorRecorder()
    {
        if (!stream_)
            return;
        PulseLock lock(*connection_);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
    }
    bool isRecording() const { return stream_ != nullptr; }
    size_t received()
    {
        PulseLock lock(*connection_);
        return samples_.size();
    }
    std::vector<float> peek()
    {
        PulseLock lock(*connection_);
        return samples_;
    }

    std::vector<float> take()
    {
        PulseLock lock(*connection_);
        return std::exchange(samples_, {});
    }

private:
    static void onRead(pa_stream* stream, size_t, void* userdata)
    {
        auto* self = static_cast<MonitorRecorder*>(userdata);
        const void* data = nullptr;
        size_t bytes = 0;
        while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0) {
            if (bytes == 0)
                break;
            const auto* samples = static_cast<const float*>(data);
            if (samples)
                self->samples_.insert(self->samples_.end(), samples,
                                      samples + bytes / sizeof(float));
            else
                self->samples_.insert(self->samples_.end(), bytes / sizeof(float), 0.0f);
            pa_stream_drop(stream);
        }
    }

    std::shared_ptr<PulseConnection> connection_;
    pa_stream* stream_ = nullptr;
    std::vector<float> samples_;  // guarded by the loop lock
};

// The longest run of frames (of interleaved stereo) whose left sample is
// silent, from the first sound to the last: a steady tone crosses zero in a
// sample or two, so a run much longer is a gap in it.
inline size_t longestSilenceInSound(const std::vector<float>& samples, float threshold = 0.01f)
{
    const size_t frames = samples.size() / 2;
    size_t first = 0;
    while (first < frames && std::abs(samples[first * 2]) <= threshold)
        ++first;
    size_t last = frames;
    while (last > first && std::abs(samples[(last - 1) * 2]) <= threshold)
        --last;
    size_t longest = 0;
    size_t run = 0;
    for (size_t i = first; i < last; ++i) {
        run = std::abs(samples[i * 2]) <= threshold ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// Runs of silence (left channel) of at least `minimumFrames` between the
// first and the last sound, as (first frame, length), in order.
inline std::vector<std::pair<size_t, size_t>> silentRuns(const std::vector<float>& samples, size_t minimumFrames,
                                                         float threshold = 0.01f)
{
    const size_t frames = samples.size() / 2;
    auto silent = [&](size_t i) { return std::abs(samples[i * 2]) <= threshold; };
    size_t first = 0;
    while (first < frames && silent(first))
        ++first;
    size_t last = frames;
    while (last > first && silent(last - 1))
        --last;
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = first; i < last; ++i) {
        if (!silent(i))
            continue;
        size_t end = i;
        while (end < last && silent(end))
            ++end;
        if (end - i >= minimumFrames)
            runs.emplace_back(i, end - i);
        i = end;
    }
    return runs;
}

} // namespace ostrel::test
