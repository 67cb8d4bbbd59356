#include "capture/ScreenCaptureStream.h"

#include <chrono>

namespace ostrel {

namespace {

// How far behind the schedule a picture may be taken: 2 ticks, 33 ms.
constexpr int64_t kLateTicksAbsorbed = 2;

} // namespace

ScreenCaptureStream::ScreenCaptureStream(std::unique_ptr<x11::ScreenSource> source,
                                         std::shared_ptr<media::MovieWriter> writer, int framesPerSecond,
                                         std::function<void(const std::string&)> onStopped)
    : source_(std::move(source))
    , writer_(std::move(writer))
    , framesPerSecond_(framesPerSecond)
    , onStopped_(std::move(onStopped))
{
}

ScreenCaptureStream::~ScreenCaptureStream()
{
    stop();
}

void ScreenCaptureStream::start()
{
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

void ScreenCaptureStream::stop()
{
    running_ = false;
    if (thread_.joinable())
        thread_.join();
}

CaptureStatistics ScreenCaptureStream::statistics() const
{
    return {captured_.load(), writer_->framesDropped() + missed_.load(), missed_.load()};
}

void ScreenCaptureStream::run()
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto interval = std::chrono::nanoseconds(1'000'000'000 / framesPerSecond_);
    int64_t index = 0;
    while (running_) {
        if (media::MovieWriter::Buffer* buffer = writer_->acquire()) {
            const uint8_t* pixels = nullptr;
            int stride = 0;
            if (source_->grab(&pixels, &stride) == x11::GrabResult::Vanished) {
                writer_->release(buffer);
                running_ = false;
                writer_->finish();
                if (onStopped_)
                    onStopped_(source_->errorText());
                return;
            }
            if (writer_->fill(buffer, pixels, stride)) {
                writer_->submit(buffer, index);
                ++captured_;
            } else {
                writer_->release(buffer);
            }
        }
        // A picture a little late still takes the next tick (the following
        // ones catch up at once); only when further behind are ticks skipped.
        const int64_t due = (Clock::now() - start) / interval + 1;
        if (due > index + 1 + kLateTicksAbsorbed) {
            missed_ += due - index - 1;
            index = due;
        } else {
            ++index;
        }
        std::this_thread::sleep_until(start + index * interval);
    }
}

} // namespace ostrel
