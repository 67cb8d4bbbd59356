#pragma once
// Plays interleaved 32-bit float samples into a sink of the audio server and
// tells when they will be heard.
//
// Threads: any one thread at a time; each call takes the connection's lock
// itself (call without holding it). Failure: open() returns nullptr with a
// message; write() returns nothing when the stream broke.

#include "platform/pulse/PulseConnection.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

struct pa_stream;

namespace ostrel {

class PulsePlaybackStream {
public:
    // sinkName empty: the default sink.
    static std::unique_ptr<PulsePlaybackStream> open(std::shared_ptr<PulseConnection> connection,
                                                     const QString& sinkName, int sampleRate, int channels,
                                                     QString* error);
    ~PulsePlaybackStream();
    PulsePlaybackStream(const PulsePlaybackStream&) = delete;
    PulsePlaybackStream& operator=(const PulsePlaybackStream&) = delete;

    // Blocks until the server took every frame. Returns the monotonic
    // (steady_clock) nanoseconds at which the first of them plays.
    std::optional<std::int64_t> write(const float* interleaved, std::size_t frames);
    // Blocks until everything written has been played.
    void drain();

private:
    PulsePlaybackStream() = default;
    std::shared_ptr<PulseConnection> connection_;
    pa_stream* stream_ = nullptr;
    int channels_ = 0;
    int sampleRate_ = 0;
};

} // namespace ostrel
