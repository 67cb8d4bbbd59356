/*
 * Hands one picture at a time to a helper thread through flags guarded by one mutex. prepare()
 * raises busy_ and wakes the helper, run() converts and lowers it, and take() waits for that
 * before it lends out image_.
 */
#include "preview/RgbaConversionAhead.h"

namespace ostrel {

RgbaConversionAhead::~RgbaConversionAhead()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the helper cannot miss it between testing its condition and going
        // to sleep. A conversion already running is finished before join() returns.
        stopping_ = true;
    }
    changed_.notify_all();
    if (helper_.joinable())
        helper_.join();
}

void RgbaConversionAhead::prepare(const player::VideoFrame& frame)
{
    if (frame.isNull())
        return;
    {
        std::lock_guard lock(mutex_);
        if (busy_ || (ready_ && asked_ == frame))
            return;
        asked_ = frame;
        busy_ = true;
        ready_ = false;
    }
    if (!helper_.joinable())
        helper_ = std::thread([this] { run(); });
    changed_.notify_all();
}

const QImage* RgbaConversionAhead::take(const player::VideoFrame& frame)
{
    std::unique_lock lock(mutex_);
    if (!(asked_ == frame))
        return nullptr;
    changed_.wait(lock, [this] { return !busy_; });
    return ready_ ? &image_ : nullptr;
}

bool RgbaConversionAhead::convert(const player::VideoFrame& frame, QImage& into)
{
    const QSize size(frame.width(), frame.height());
    if (into.size() != size)
        into = QImage(size, QImage::Format_RGBA8888_Premultiplied);
    return !into.isNull() && frame.convertToRgba(into.bits(), into.bytesPerLine());
}

void RgbaConversionAhead::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return busy_ || stopping_; });
        if (stopping_)
            return;
        const player::VideoFrame frame = asked_;
        // Converting without the lock lets prepare() return at once meanwhile; image_ stays the
        // helper's alone because take() reads it only after busy_ falls.
        lock.unlock();
        const bool converted = convert(frame, image_);
        lock.lock();
        busy_ = false;
        ready_ = converted;
        changed_.notify_all();
    }
}

} // namespace ostrel
