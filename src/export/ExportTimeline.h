#pragma once
// The frame loop of a movie export: takes the recording's decoded frames in
// presentation order and decides every output frame: which picture it shows,
// at which recording time its scene is composed (absTime) and when it is
// presented (pts). Two schedules:
//  - grid (no dwell, no hold): frame o at o ÷ fps shows the newest decoded
//    frame at the recording time that maps to it;
//  - samples (otherwise): each decoded frame inside a kept clip becomes a
//    frame at its own output time, thinned to one per frame interval, with
//    the enter hold, the dwells and the exit hold inserted. No two frames
//    of it are closer than the frame gap (a frame interval less 0.5 ms),
//    across holds and dwells too: a hold frame that would come closer to
//    its neighbour is left out, a dwell that starts right after a frame
//    starts a frame later, and a picture right after a dwell's last frame
//    is thinned out like any other. Where the recording has no picture
//    for more than a frame interval (a busy machine drops pictures, an idle
//    screen writes none), frames at the output rate fill the stretch, each
//    composed at its own recording time over the picture on screen then,
//    as the grid does. A dwell freezes the picture on screen at its time
//    (the last one at or before it), as the preview shows it; a dwell after
//    the last picture but inside a kept clip is written all the same. A
//    recording's idle end is filled to where its picture ends (the movie's
//    length, or the last clip's end when sooner), so the movie is not cut
//    short by it.
//
// Runs on the caller's thread, reading the source strictly forward. Sink
// errors propagate; cancellation is tested once per decoded sample and per
// generated frame, also through long stretches of skipped samples.

#include "export/CancelToken.h"
#include "export/ExportLayout.h"
#include "export/VideoImage.h"

#include <optional>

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

    // Where the recording's picture ends (recording seconds): the movie's own
    // length. Unset, the movie ends one frame after its last written frame.
    void setPictureEnd(double seconds) { pictureEnd_ = seconds; }

    // Returns the number of frames written.
    long long run(ExportFrameSource& source);

private:
    // A decoded picture and the recording time it starts at.
    struct Picture {
        VideoImageRef image;
        double time = 0;
    };
    // What the sample schedule knows of the pictures read so far.
    struct Shown {
        Picture newest;       // the last one read, kept or not
        Picture newestInClip; // the last one read inside a kept clip
        Picture current;      // the one being placed (empty after the source ends)
    };

    long long runGrid(ExportFrameSource& source);
    long long runSamples(ExportFrameSource& source);
    std::optional<std::size_t> clipForSample(double pts) const;
    // Output time (before holds and dwells) of a recording time, clamped to the kept clips.
    double outputTimeOf(double seconds) const;
    // Recording time of an output time (before holds and dwells), as the grid maps it.
    double recordingTimeOf(double outputSeconds) const;
    // The recording time a sample-schedule frame at `pts` is composed at.
    double contentTimeAt(double pts) const;
    // The picture on screen at a recording time: the last one at or before it
    // (within the rounding of stored times); the earliest known before any.
    static Picture pictureAt(const Shown& shown, double seconds);
    void write(const VideoImageRef& image, double absTime, double pts, std::optional<double> enter,
               std::optional<double> exit);
    // Whether a hold or dwell frame at pts keeps the frame gap to the last
    // written frame and to next, the frame that must follow it.
    bool fitsBetween(double pts, std::optional<double> next) const;
    // The hold: frames with the card's enter (fadeIn) or exit animation
    // played over one picture, those that fit before next.
    void writeHold(const VideoImageRef& image, double absTime, double startPts, double duration, bool fadeIn,
                   std::optional<double> next);
    // Frames at the output rate after the last written one, each at least a
    // frame gap before `until`, composed at their own recording time.
    void fillUntil(double until, const Shown& shown);
    // The dwell, in `clip` (the kept clip it falls due in); it starts no
    // later than `next`, the place of the picture it falls due at, if any.
    void writeDwell(const DwellPause& dwell, const KeptClip& clip, const Shown& shown, std::optional<double> next);

    const ExportLayout& layout_;
    int fps_;
    double gap_; // the least time between two frames of the sample schedule
    ExportFrameSink& sink_;
    CancelToken cancel_;
    std::optional<double> pictureEnd_;
    double lastWrittenPts_ = -1;
    VideoImageRef lastImage_;
    double lastAbsTime_ = 0;
    long long written_ = 0;
    // Sample schedule: the dwells written so far and where the content resumes after the last one.
    double dwellWritten_ = 0;
    double resumeOutput_ = 0; // output time before holds and dwells
    double resumeAbsTime_ = 0;
};

} // namespace ostrel
