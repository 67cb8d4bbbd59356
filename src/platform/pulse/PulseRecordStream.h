#pragma once
// Records one source of the audio server as interleaved 32-bit float samples.
//
// Timing: the stream counts the frames it delivered. Frame 0's capture time
// is estimated over the first 200 ms: each chunk's arrival time less the
// length of everything up to its end bounds it from above, and the smallest
// bound (the chunk that waited least in the server) is taken; the server's
// own latency report is not trusted there (a monitor renders ahead and its
// first reports are off by hundreds of milliseconds). The first 200 ms are
// held back until then. Every chunk's time is that anchor plus its frame
// count over the rate, so times follow the samples, not callback jitter.
// Threads: both handlers run on the connection's mainloop thread with its
// lock held (see PulseConnection): copy the samples and return at once.
// After the destructor returns no handler runs any more.
// Failure: open() returns nullptr with a message; a source that vanishes or a
// server that goes away later calls the failure handler once.

#include "platform/pulse/PulseConnection.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct pa_stream;

namespace ostrel {

class PulseRecordStream {
public:
    struct Format {
        int sampleRate = 0; // 0: the source's own rate
        int channels = 0;   // 0: the source's own channel count
    };
    // samples: frames × channels interleaved floats; firstFrameNs: monotonic
    // (std::chrono::steady_clock, CLOCK_MONOTONIC) nanoseconds at which the chunk's first frame was captured.
    using DataHandler = std::function<void(const float* samples, std::size_t frames, std::int64_t firstFrameNs)>;
    using FailureHandler = std::function<void(const QString& message)>;

    static std::unique_ptr<PulseRecordStream> open(std::shared_ptr<PulseConnection> connection,
                                                   const QString& sourceName, Format format,
                                                   DataHandler onData, FailureHandler onFailure,
                                                   QString* error);
    ~PulseRecordStream();
    PulseRecordStream(const PulseRecordStream&) = delete;
    PulseRecordStream& operator=(const PulseRecordStream&) = delete;

    // The format the samples come in (the source's own where open() got 0).
    Format format() const { return format_; }

private:
    PulseRecordStream() = default;
    static void onRead(pa_stream* stream, std::size_t bytes, void* self);
    static void onState(pa_stream* stream, void* self);
    void deliver(const void* data, std::size_t bytes);
    void publish(const float* samples, std::size_t frames, std::uint64_t firstFrame);
    static constexpr std::int64_t kCalibrationNs = 200'000'000;
    void fail(const QString& message);

    std::shared_ptr<PulseConnection> connection_;
    pa_stream* stream_ = nullptr;
    Format format_;
    DataHandler onData_;
    FailureHandler onFailure_;
    // Guarded by the mainloop lock.
    std::int64_t anchorNs_ = 0;
    std::uint64_t framesDelivered_ = 0;
    bool anchored_ = false;
    std::int64_t calibrationEndNs_ = 0;
    std::vector<std::vector<float>> held_; // chunks waiting for the anchor
    bool failed_ = false;
};

} // namespace ostrel
