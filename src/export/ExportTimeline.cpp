/*
 * Walks the output axis at a fixed frame rate and gives each output frame a recording time and a
 * picture. The static plan works out times and hold progress from the layout alone; run takes
 * those planned frames in order, pulls pictures forward from the source and hands the result to
 * the sink. The source is never rewound, so one object serves one run.
 */
#include "export/ExportTimeline.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {
// A frame this close after a stretch's start belongs to that stretch.
constexpr double kGridTolerance = 0.000001;

long long frameCountOf(const std::vector<OutputStretch>& axis, int fps)
{
    // A layout that has stretches yields at least one frame, however short it is.
    return axis.empty() ? 0 : std::max(1LL, nearestCount(axis.back().outputEnd * fps));
}

// The index of the first frame at or after an output time.
long long firstFrameFrom(double outputSeconds, int fps)
{
    // At 30 fps, 1.0 s gives frame 30 and 1.01 s gives frame 31. The tolerance keeps a start that
    // rounding left just above 1.0 s from slipping to frame 31.
    return std::max(0LL, (long long)std::ceil((outputSeconds - kGridTolerance) * fps));
}

} // namespace

ExportTimeline::ExportTimeline(const ExportLayout& layout, int fps, ExportFrameSink& sink, CancelToken cancel)
    : layout_(layout), fps_(std::max(1, fps)), sink_(sink), cancel_(std::move(cancel))
{
    for (const KeptClip& clip : layout_.clips)
        keptEnd_ = std::max(keptEnd_, clip.end);
}

long long ExportTimeline::frameCount() const
{
    return frameCountOf(layout_.stretches(), fps_);
}

void ExportTimeline::plan(const ExportLayout& layout, int fps, const std::function<void(const PlannedFrame&)>& visit)
{
    fps = std::max(1, fps);
    const std::vector<OutputStretch> axis = layout.stretches();
    const long long count = frameCountOf(axis, fps);
    using Kind = OutputStretch::Kind;
    std::size_t index = 0;
    std::optional<double> lastClipTime;
    for (long long o = 0; o < count; ++o) {
        const double t = double(o) / fps;
        // Steps over stretches too short to hold a frame; index only moves forward because t does.
        while (index + 1 < axis.size() && axis[index + 1].outputStart <= t + kGridTolerance)
            ++index;
        const OutputStretch& stretch = axis[index];
        const long long first = firstFrameFrom(stretch.outputStart, fps);
        // A 0.5 s hold from output 0 at 30 fps owns frames 0 to 14, so held runs from 1/15 to 1.
        // The cap at count lets a hold that ends the timeline still reach 1.
        const long long frames = std::min(count, firstFrameFrom(stretch.outputEnd, fps)) - first;
        // Where the frame lies in a hold: 1 for its last frame.
        const double held = frames > 0 ? std::min(1.0, double(o - first + 1) / double(frames)) : 1.0;
        PlannedFrame frame;
        frame.kind = stretch.kind;
        frame.pts = t;
        frame.absTime = stretch.sourceStart;
        switch (stretch.kind) {
        case Kind::Clip:
            frame.absTime = std::min(stretch.sourceAt(t), stretch.sourceEnd);
            lastClipTime = frame.absTime;
            break;
        case Kind::EnterHold:
            frame.enterOverride = held;
            break;
        case Kind::Dwell:
            break;
        case Kind::ExitHold:
            // Stays on the last planned clip frame rather than the stretch's own start, which
            // serves only when no clip got a frame.
            frame.absTime = lastClipTime.value_or(stretch.sourceStart);
            frame.exitOverride = 1.0 - held;
            break;
        }
        visit(frame);
    }
}

std::vector<double> ExportTimeline::frameTimes(const ExportLayout& layout, int fps)
{
    std::vector<double> times;
    // One time for each planned frame, including those run drops for want of a picture, so an
    // index here equals pts × fps.
    plan(layout, fps, [&](const PlannedFrame& frame) { times.push_back(frame.absTime); });
    return times;
}

VideoImageRef ExportTimeline::pictureAt(ExportFrameSource& source, double seconds)
{
    if (!started_) {
        started_ = true;
        pending_ = source.next();
    }
    // Stored times are rounded: a picture within half a millisecond counts as begun.
    while (pending_ && pending_->pts <= seconds + kDueTolerance) {
        cancel_.throwIfCancelled();
        // An entry without an image leaves the previous picture held.
        if (pending_->image)
            held_ = {pending_->image, pending_->pts};
        pending_ = source.next();
    }
    if (held_.image)
        return held_.image;
    // Nothing has begun yet: the first picture stands in, when it belongs to the clips.
    while (pending_ && !pending_->image) {
        cancel_.throwIfCancelled();
        pending_ = source.next();
    }
    return pending_ && pending_->pts < keptEnd_ ? pending_->image : VideoImageRef();
}

long long ExportTimeline::run(ExportFrameSource& source)
{
    long long written = 0;
    VideoImageRef lastClipImage;
    plan(layout_, fps_, [&](const PlannedFrame& planned) {
        cancel_.throwIfCancelled();
        OutputFrame frame{{}, planned.absTime, planned.pts, planned.enterOverride, planned.exitOverride};
        // The source is not read here, so the picture stays the one that belongs to the frozen
        // absTime.
        if (planned.kind == OutputStretch::Kind::ExitHold && lastClipImage) {
            frame.image = lastClipImage;
        } else {
            frame.image = pictureAt(source, planned.absTime);
            if (planned.kind == OutputStretch::Kind::Clip)
                lastClipImage = frame.image;
        }
        // A frame without a picture is dropped, but later frames keep their planned pts.
        if (!frame.image)
            return;
        sink_.writeFrame(frame);
        ++written;
    });
    return written;
}

} // namespace ostrel
