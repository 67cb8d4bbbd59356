#pragma once
// Converts the picture a playing preview will show next to RGBA on a thread
// of its own while the current redraw is drawn and presented, so that the
// next redraw only uploads it: the conversion leaves the redraw's own time
// without costing more processor time. One picture at a time: an ask while
// one is converting is dropped, and the picture is kept until the next ask.
//
// Thread: prepare() and take() on one thread (the preview's); the conversion
// runs on the helper, which the first prepare() starts.
#include "platform/media/player/VideoFrame.h"

#include <QImage>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace ostrel {

class RgbaConversionAhead {
public:
    RgbaConversionAhead() = default;
    ~RgbaConversionAhead();
    RgbaConversionAhead(const RgbaConversionAhead&) = delete;
    RgbaConversionAhead& operator=(const RgbaConversionAhead&) = delete;

    // Starts converting `frame`, unless a conversion is running or `frame`
    // is the picture converted last.
    void prepare(const player::VideoFrame& frame);
    // The picture converted from `frame`, waiting for its conversion when it
    // is still running; null when `frame` is not the one asked for last (or
    // the conversion failed). Valid until the next prepare().
    const QImage* take(const player::VideoFrame& frame);

    // Converts `frame` into `into`, remade only when the size changes;
    // premultiplied RGBA, which for opaque video is the same bytes as
    // straight colour. False when the conversion fails.
    static bool convert(const player::VideoFrame& frame, QImage& into);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    player::VideoFrame asked_; // guarded by mutex_
    bool busy_ = false;        // guarded: the helper converts asked_ into image_
    bool ready_ = false;       // guarded: image_ holds asked_
    bool stopping_ = false;    // guarded
    QImage image_;             // written by the helper only while busy_
    std::thread helper_;
};

} // namespace ostrel
