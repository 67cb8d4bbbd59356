#pragma once
// The frame loop of a movie export: takes the recording's decoded frames in
// presentation order and decides every output frame: which picture it shows,
// at which recording time its scene is composed (absTime) and when it is
// presented (pts).
//
// The movie has a constant frame rate: frame o is presented at o ÷ fps, and
// there are max(1, nearest(length × fps)) of them, the length being the
// whole output axis (ExportLayout::stretches: enter hold, clips, dwells,
// exit hold). Each frame takes the stretch its time falls in (a frame on a
// boundary belongs to the later one) and shows the picture on screen at the
// recording time that stretch maps it to: the newest decoded picture at or
// before it, or the first one while none has begun yet. So clip edges,
// speed changes, dwells and holds never bend the frame grid: their frames
// are the grid's frames that fall inside them.
//  - clip: composed at its own recording time;
//  - dwell: the picture on screen at the dwell's time, frozen;
//  - enter hold: the picture at the first clip's start, the card's entry
//    played over the hold's frames (the last one at 1);
//  - exit hold: the last clip frame's picture and time, the exit played
//    over its frames (the last one at 0).
//
// Runs on the caller's thread, reading the source strictly forward. Sink
// errors propagate; cancellation is tested once per frame and per decoded
// sample, also through long stretches of skipped samples.

#include "export/CancelToken.h"
#include "export/ExportLayout.h"
#include "export/VideoImage.h"

#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

struct SourceFrame {
    VideoImageRef image; // may be empty: such samples are skipped
    double pts = 0;      // recording seconds
};

// The decoded recording, limited to the kept clips' span.
class ExportFrameSource {
public:
    virtual ~ExportFrameSource() = default;
    // The next frame in presentation order; none when exhausted.
    virtual std::optional<SourceFrame> next() = 0;
};

struct OutputFrame {
    VideoImageRef image;
    double absTime = 0; // recording seconds the scene is composed at
    double pts = 0;     // output seconds
    std::optional<double> enterOverride;
    std::optional<double> exitOverride;
};

// Where output frames go (composition and encoding). writeFrame returns when
// the frame is accepted; it throws to end the export.
class ExportFrameSink {
public:
    virtual ~ExportFrameSink() = default;
    virtual void writeFrame(const OutputFrame& frame) = 0;
};

class ExportTimeline {
public:
    ExportTimeline(const ExportLayout& layout, int fps, ExportFrameSink& sink, CancelToken cancel);

    // The frames a run writes when the recording has a picture.
    long long frameCount() const;
    // The recording time every frame of a run is composed at, in order.
    static std::vector<double> frameTimes(const ExportLayout& layout, int fps);

    // Returns the number of frames written: frameCount(), or 0 when the
    // source has no picture before the end of the kept clips.
    long long run(ExportFrameSource& source);

private:
    // A decoded picture and the recording time it starts at.
    struct Picture {
        VideoImageRef image;
        double time = 0;
    };

    // What one frame of the grid is, before its picture is known.
    struct PlannedFrame {
        OutputStretch::Kind kind = OutputStretch::Kind::Clip;
        double pts = 0;
        double absTime = 0;
        std::optional<double> enterOverride;
        std::optional<double> exitOverride;
    };
    // Walks the grid over the output axis, frame by frame in order.
    static void plan(const ExportLayout& layout, int fps, const std::function<void(const PlannedFrame&)>& visit);

    // The picture on screen at a recording time, reading the source on to it.
    VideoImageRef pictureAt(ExportFrameSource& source, double seconds);

    const ExportLayout& layout_;
    int fps_;
    ExportFrameSink& sink_;
    CancelToken cancel_;
    double keptEnd_ = 0; // the end of the last kept clip: later pictures never stand in for earlier ones
    Picture held_;       // the newest picture read that has begun
    std::optional<SourceFrame> pending_; // read, not begun yet
    bool started_ = false;
};

} // namespace ostrel
