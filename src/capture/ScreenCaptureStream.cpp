#include "capture/ScreenCaptureStream.h"

#include <algorithm>
#include <chrono>
#include <cerrno>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <time.h>

namespace ostrel {

namespace {

// How far behind the schedule a picture may be taken: 2 ticks, 33 ms.
constexpr int64_t kLateTicksAbsorbed = 2;

// Asks the scheduler for short time slices for the calling thread: a thread
// that wakes with a shorter slice than the running one takes the core at
// once instead of waiting for that one's slice to end (Linux 6.12 and
// later; older kernels ignore it). Its work per tick is well under a slice,
// so it gives up nothing by it. Failing to is harmless.
void askForShortCaptureSlices()
{
    struct SchedulingAttributes {
        uint32_t size;
        uint32_t policy;
        uint64_t flags;
        int32_t nice;
        uint32_t priority;
        uint64_t runtime; // the slice, in ns
        uint64_t deadline;
        uint64_t period;
    };
    SchedulingAttributes attributes{};
    attributes.size = sizeof attributes;
    attributes.policy = SCHED_OTHER;
    attributes.nice = int32_t(getpriority(PRIO_PROCESS, 0));
    attributes.runtime = 500'000;
    syscall(SYS_sched_setattr, 0, &attributes, 0);
}

} // namespace

ScreenCaptureStream::ScreenCaptureStream(std::unique_ptr<x11::ScreenSource> source,
                                         std::shared_ptr<media::MovieWriter> writer, int framesPerSecond,
                                         std::function<void(const std::string&)> onStopped,
                                         std::function<void(const std::string&)> onNotice)
    : source_(std::move(source))
    , writer_(std::move(writer))
    , framesPerSecond_(framesPerSecond)
    , onStopped_(std::move(onStopped))
    , onNotice_(std::move(onNotice))
{
}

ScreenCaptureStream::~ScreenCaptureStream()
{
    stop();
}

void ScreenCaptureStream::start()
{
    running_ = true;
    startNs_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count();
    thread_ = std::thread([this] { run(); });
}

void ScreenCaptureStream::stop()
{
    running_ = false;
    if (thread_.joinable())
        thread_.join();
}

void ScreenCaptureStream::endAt(int64_t steadyNs)
{
    endNs_ = steadyNs;
}

CaptureStatistics ScreenCaptureStream::statistics() const
{
    return {captured_.load(), writer_->framesDropped() + missed_.load() + unfilled_.load(), missed_.load()};
}

void ScreenCaptureStream::run()
{
    pthread_setname_np(pthread_self(), "ostrel-capture");
    askForShortCaptureSlices();
    using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC, as the sleep below
    const auto start = Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(startNs_)));
    const auto interval = std::chrono::nanoseconds(1'000'000'000 / framesPerSecond_);
    int64_t index = 0;
    // The first picture is taken however soon the recording is stopped: on
    // a busy machine the stop may come before this thread first runs, and a
    // movie without a picture leaves nothing to edit.
    for (bool first = true; first || running_; first = false) {
        // The movie has ended: nothing more is taken (stop() ends the thread).
        if (std::chrono::duration_cast<std::chrono::nanoseconds>((start + index * interval).time_since_epoch()).count()
            > endNs_.load())
            return;
        if (media::MovieWriter::Buffer* buffer = writer_->acquire()) {
            // Lent, not copied: the writer reads the grabbed image itself and
            // gives it back once converted.
            x11::LentPicture picture;
            const x11::GrabResult result = source_->lend(&picture);
            if (result == x11::GrabResult::Vanished) {
                writer_->release(buffer);
                running_ = false;
                writer_->finish();
                if (onStopped_)
                    onStopped_(source_->errorText());
                return;
            }
            if (std::string notice = source_->takeNotice(); !notice.empty() && onNotice_)
                onNotice_(notice);
            const bool filled = result == x11::GrabResult::Ok
                && (picture.giveBack ? writer_->lend(buffer, picture.pixels, picture.stride, std::move(picture.giveBack))
                                     : writer_->fill(buffer, picture.pixels, picture.stride));
            if (filled) {
                writer_->submit(buffer, index);
                ++captured_;
            } else {
                writer_->release(buffer);
                ++unfilled_;
            }
        }
        // A picture a little late still takes the next tick (the following
        // ones catch up at once); only when further behind are ticks skipped.
        int64_t due = (Clock::now() - start) / interval + 1;
        // A thread held up past the movie's end counts as missed only the
        // ticks up to that end: the ones after it are not the movie's.
        if (const int64_t endNs = endNs_.load(); endNs != INT64_MAX)
            due = std::min(due, (endNs - startNs_) / interval.count() + 1);
        if (due > index + 1 + kLateTicksAbsorbed) {
            missed_ += due - index - 1;
            index = due;
        } else {
            ++index;
        }
        // An absolute deadline: time lost to preemption before the call
        // does not lengthen the wait.
        const auto wake = std::chrono::duration_cast<std::chrono::nanoseconds>(
            (start + index * interval).time_since_epoch());
        const timespec deadline{time_t(wake.count() / 1'000'000'000), long(wake.count() % 1'000'000'000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        }
    }
}

} // namespace ostrel
