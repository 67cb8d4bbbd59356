#include "export/ExportTimeline.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {
// A frame this close after a stretch's start belongs to that stretch.
constexpr double kGridTolerance = 0.000001;
} // namespace

ExportTimeline::ExportTimeline(const ExportLayout& layout, int fps, ExportFrameSink& sink, CancelToken cancel)
    : layout_(layout), fps_(std::max(1, fps)), sink_(sink), cancel_(std::move(cancel))
{
    for (const KeptClip& clip : layout_.clips)
        keptEnd_ = std::max(keptEnd_, clip.end);
}

long long ExportTimeline::frameCount() const
{
    const std::vector<OutputStretch> axis = layout_.stretches();
    if (axis.empty())
        return 0;
    return std::max(1LL, nearestCount(axis.back().outputEnd * fps_));
}

long long ExportTimeline::firstFrameFrom(double outputSeconds) const
{
    return std::max(0LL, (long long)std::ceil((outputSeconds - kGridTolerance) * fps_));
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
    const std::vector<OutputStretch> axis = layout_.stretches();
    if (axis.empty())
        return 0;
    using Kind = OutputStretch::Kind;
    const long long count = frameCount();
    long long written = 0;
    std::size_t index = 0;
    VideoImageRef lastClipImage;
    double lastClipTime = 0;
    for (long long o = 0; o < count; ++o) {
        cancel_.throwIfCancelled();
        const double t = double(o) / fps_;
        while (index + 1 < axis.size() && axis[index + 1].outputStart <= t + kGridTolerance)
            ++index;
        const OutputStretch& stretch = axis[index];
        const long long first = firstFrameFrom(stretch.outputStart);
        const long long frames = std::min(count, firstFrameFrom(stretch.outputEnd)) - first;
        // Where the frame lies in a hold: 1 for its last frame.
        const double held = frames > 0 ? std::min(1.0, double(o - first + 1) / double(frames)) : 1.0;
        OutputFrame frame;
        frame.pts = t;
        switch (stretch.kind) {
        case Kind::Clip:
            frame.absTime = std::min(stretch.sourceAt(t), stretch.sourceEnd);
            frame.image = pictureAt(source, frame.absTime);
            lastClipImage = frame.image;
            lastClipTime = frame.absTime;
            break;
        case Kind::EnterHold:
            frame.absTime = stretch.sourceStart;
            frame.image = pictureAt(source, frame.absTime);
            frame.enterOverride = held;
            break;
        case Kind::Dwell:
            frame.absTime = stretch.sourceStart;
            frame.image = pictureAt(source, frame.absTime);
            break;
        case Kind::ExitHold:
            frame.absTime = lastClipImage ? lastClipTime : stretch.sourceStart;
            frame.image = lastClipImage ? lastClipImage : pictureAt(source, frame.absTime);
            frame.exitOverride = 1.0 - held;
            break;
        }
        if (!frame.image)
            continue;
        sink_.writeFrame(frame);
        ++written;
    }
    return written;
}

} // namespace ostrel
