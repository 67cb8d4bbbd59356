#pragma once
// The running capture of a screen recording: one thread that takes a picture
// from its source 60 times a second (on a fixed schedule from the start) and
// hands it to the movie writer. It never waits for the encoder: when the
// writer has no free buffer the picture is dropped and counted. A picture up
// to two ticks late still fills its tick and the next ones are taken at once
// to catch up; further behind, the missed ticks are skipped and counted as
// dropped, so the frame index follows the schedule and the movie keeps real
// time. Pictures are lent to the writer, which reads them where the X server
// wrote them; a tick with no free picture memory counts as dropped too.
//
// When the source vanishes (display or window gone, X display closed) the
// thread finishes the movie at once, so the file is complete even if nobody
// stops the recording, and calls onStopped with the reason on that thread.
// What the source notices while the capture goes on (the recorded window
// closed, the display shrank) goes to onNotice, on that thread too.

#include "platform/media/MovieWriter.h"
#include "platform/x11/ScreenSource.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace ostrel {

struct CaptureStatistics {
    int64_t framesCaptured = 0;   // pictures handed to the writer
    int64_t framesDropped = 0;    // pictures skipped: encoder behind or tick missed
    int64_t ticksMissed = 0;      // of those, the ticks the capture thread itself was late for
    bool operator==(const CaptureStatistics&) const = default;
};

class ScreenCaptureStream {
public:
    ScreenCaptureStream(std::unique_ptr<x11::ScreenSource> source, std::shared_ptr<media::MovieWriter> writer,
                        int framesPerSecond, std::function<void(const std::string&)> onStopped,
                        std::function<void(const std::string&)> onNotice = {});
    ~ScreenCaptureStream();  // stops

    // Starts the capture thread. Its schedule starts now, however late the
    // thread gets to run: the movie's time zero is startNs().
    void start();
    int64_t startNs() const { return startNs_; }
    // Ends the capture thread, once it has taken the first picture (or
    // found the source gone); the writer is left for the caller to finish.
    void stop();
    // Takes no picture for a tick after this steady-clock instant (the
    // movie ends there) while the thread runs on until stop(). Any thread.
    void endAt(int64_t steadyNs);
    CaptureStatistics statistics() const;

private:
    void run();

    std::unique_ptr<x11::ScreenSource> source_;
    std::shared_ptr<media::MovieWriter> writer_;
    int framesPerSecond_;
    std::function<void(const std::string&)> onStopped_;
    std::function<void(const std::string&)> onNotice_;
    std::atomic<bool> running_{false};
    int64_t startNs_ = 0;  // steady clock; set before the thread starts
    std::atomic<int64_t> endNs_{INT64_MAX};
    std::atomic<int64_t> captured_{0};
    std::atomic<int64_t> missed_{0};
    std::atomic<int64_t> unfilled_{0};  // ticks with a buffer but no picture for it
    std::thread thread_;
};

} // namespace ostrel
