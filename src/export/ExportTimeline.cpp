#include "export/ExportTimeline.h"

#include <algorithm>

namespace ostrel {

namespace {
constexpr double kGridTolerance = 0.000001;
} // namespace

ExportTimeline::ExportTimeline(const ExportLayout& layout, int fps, ExportFrameSink& sink, CancelToken cancel)
    : layout_(layout), fps_(std::max(1, fps)), gap_(1.0 / fps_ - 0.0005), sink_(sink), cancel_(std::move(cancel))
{
}

long long ExportTimeline::run(ExportFrameSource& source)
{
    if (layout_.clips.empty())
        return 0;
    return layout_.usesGrid() ? runGrid(source) : runSamples(source);
}

void ExportTimeline::write(const VideoImageRef& image, double absTime, double pts, std::optional<double> enter,
                           std::optional<double> exit)
{
    cancel_.throwIfCancelled();
    sink_.writeFrame({image, absTime, pts, enter, exit});
    lastWrittenPts_ = pts;
    lastImage_ = image;
    lastAbsTime_ = absTime;
    ++written_;
}

bool ExportTimeline::fitsBetween(double pts, std::optional<double> next) const
{
    const bool clearOfLast = lastWrittenPts_ < 0 || pts - lastWrittenPts_ >= gap_;
    return clearOfLast && (!next || *next - pts >= gap_);
}

void ExportTimeline::writeHold(const VideoImageRef& image, double absTime, double startPts, double duration,
                               bool fadeIn, std::optional<double> next)
{
    const long long frames = holdFrameCount(fps_, duration);
    for (long long i = 0; i < frames; ++i) {
        const double progress = double(i + 1) / double(frames);
        const double pts = startPts + double(i) / fps_;
        if (!fitsBetween(pts, next))
            continue;
        if (fadeIn)
            write(image, absTime, pts, progress, std::nullopt);
        else
            write(image, absTime, pts, std::nullopt, 1.0 - progress);
    }
}

long long ExportTimeline::runGrid(ExportFrameSource& source)
{
    const long long count = std::max(1LL, nearestCount(layout_.outputLength * fps_));
    std::optional<SourceFrame> pending = source.next();
    VideoImageRef held;
    for (long long o = 0; o < count; ++o) {
        cancel_.throwIfCancelled();
        const double t = double(o) / fps_;
        const KeptClip* clip = &layout_.clips.front();
        for (const KeptClip& candidate : layout_.clips) {
            if (candidate.outputStart <= t + kGridTolerance)
                clip = &candidate;
        }
        const double s = (t - clip->outputStart) * clip->speed + clip->start;
        while (pending && pending->pts <= s + kGridTolerance) {
            cancel_.throwIfCancelled();
            if (pending->image)
                held = pending->image;
            pending = source.next();
        }
        if (!held && pending && pending->image)
            held = pending->image;
        if (held)
            write(held, s, t, std::nullopt, std::nullopt);
    }
    return written_;
}

std::optional<std::size_t> ExportTimeline::clipForSample(double pts) const
{
    for (std::size_t i = 0; i < layout_.clips.size(); ++i) {
        const KeptClip& clip = layout_.clips[i];
        if (clip.start - kDueTolerance <= pts && pts < clip.end)
            return i;
    }
    return std::nullopt;
}

double ExportTimeline::outputTimeOf(double seconds) const
{
    double output = 0;
    for (const KeptClip& clip : layout_.clips) {
        if (seconds < clip.start)
            break;
        output = clip.outputStart + (std::min(seconds, clip.end) - clip.start) / clip.speed;
    }
    return output;
}

double ExportTimeline::recordingTimeOf(double outputSeconds) const
{
    const KeptClip* clip = &layout_.clips.front();
    for (const KeptClip& candidate : layout_.clips) {
        if (candidate.outputStart <= outputSeconds + kGridTolerance)
            clip = &candidate;
    }
    return std::min(clip->end, (outputSeconds - clip->outputStart) * clip->speed + clip->start);
}

ExportTimeline::Picture ExportTimeline::pictureAt(const Shown& shown, double seconds)
{
    const double limit = seconds + kDueTolerance;
    for (const Picture* picture : {&shown.current, &shown.newest, &shown.newestInClip}) {
        if (picture->image && picture->time <= limit)
            return *picture;
    }
    for (const Picture* picture : {&shown.newestInClip, &shown.newest, &shown.current}) {
        if (picture->image)
            return *picture;
    }
    return {};
}

double ExportTimeline::contentTimeAt(double pts) const
{
    const double output = pts - layout_.enterHold - dwellWritten_;
    // Frames a dwell's rounding leaves before the content resumes stay at the dwell's time.
    return output < resumeOutput_ ? resumeAbsTime_ : recordingTimeOf(output);
}

void ExportTimeline::fillUntil(double until, const Shown& shown)
{
    const double enter = layout_.enterHold;
    while (true) {
        const double pts = lastWrittenPts_ >= 0 ? lastWrittenPts_ + 1.0 / fps_ : enter;
        if (pts > until - gap_ + kGridTolerance)
            return;
        const double absTime = contentTimeAt(pts);
        const Picture picture = pictureAt(shown, absTime);
        if (!picture.image)
            return;
        write(picture.image, absTime, pts, std::nullopt, std::nullopt);
    }
}

void ExportTimeline::writeDwell(const DwellPause& dwell, const KeptClip& clip, const Shown& shown,
                                std::optional<double> next)
{
    const double enter = layout_.enterHold;
    // A dwell first reached in a later clip (its time lies before that
    // clip) freezes the clip's first picture at the clip's own start.
    const double frozenAt = std::max(dwell.time, clip.start);
    const double output = clip.outputStart + (frozenAt - clip.start) / clip.speed;
    double begin = output + enter + dwellWritten_;
    if (next)
        begin = std::min(begin, *next);
    fillUntil(begin, shown);
    // A dwell whose time lies between two pictures may start right after the
    // frame before it: it starts a frame after that one instead, in step
    // with the frames around it; a picture that would then come within a
    // frame gap of its last frame is left out, as any such picture is.
    if (lastWrittenPts_ >= 0 && begin - lastWrittenPts_ < gap_)
        begin = lastWrittenPts_ + 1.0 / fps_;
    const Picture picture = pictureAt(shown, frozenAt);
    dwellWritten_ += dwell.duration;
    resumeOutput_ = output;
    resumeAbsTime_ = frozenAt;
    if (!picture.image)
        return;
    const long long frames = holdFrameCount(fps_, dwell.duration);
    for (long long k = 0; k < frames; ++k)
        write(picture.image, dwell.time, begin + double(k) / fps_, std::nullopt, std::nullopt);
}

long long ExportTimeline::runSamples(ExportFrameSource& source)
{
    const double enter = layout_.enterHold;
    std::size_t nextDwell = 0;
    Shown shown;
    bool first = true;
    while (std::optional<SourceFrame> sample = source.next()) {
        cancel_.throwIfCancelled();
        if (!sample->image)
            continue;
        const Picture picture{sample->image, sample->pts};
        const double p = sample->pts;
        const std::optional<std::size_t> index = clipForSample(p);
        const KeptClip* clip = index ? &layout_.clips[*index] : nullptr;
        const double u = clip ? clip->outputStart + (p - clip->start) / clip->speed : -1;
        if (!clip || u < 0) {
            shown.newest = picture;
            continue;
        }
        shown.current = picture;
        if (first) {
            first = false;
            // The picture on screen where the first clip starts, which the
            // frames up to this one show too.
            if (enter > 0)
                writeHold(pictureAt(shown, layout_.clips.front().start).image, p, 0, enter, true, enter + u);
        }
        while (nextDwell < layout_.dwells.size() && layout_.dwells[nextDwell].time - kDueTolerance <= p) {
            const DwellPause& dwell = layout_.dwells[nextDwell++];
            writeDwell(dwell, layout_.clips[layout_.dwellClip(dwell).value_or(*index)], shown,
                       enter + dwellWritten_ + u);
        }
        const double pts = enter + dwellWritten_ + u;
        if (fitsBetween(pts, std::nullopt)) {
            fillUntil(pts, shown);
            write(picture.image, p, pts, std::nullopt, std::nullopt);
        }
        shown.newest = shown.newestInClip = picture;
        shown.current = {};
    }
    if (first)
        return written_;
    // Dwells after the last picture, inside a kept clip, hold that picture.
    for (; nextDwell < layout_.dwells.size(); ++nextDwell) {
        const DwellPause& dwell = layout_.dwells[nextDwell];
        const std::optional<std::size_t> clip = layout_.dwellClip(dwell);
        if (!clip)
            break;
        writeDwell(dwell, layout_.clips[*clip], shown, std::nullopt);
    }
    if (pictureEnd_) {
        // Frames of the last picture up to where it ends; without an exit
        // hold the last of them lies a frame before the end, so the movie
        // lasts to the end of the picture (its frames last until the next
        // one starts).
        const double end = enter + dwellWritten_ + outputTimeOf(*pictureEnd_);
        if (layout_.exitHold > 0) {
            fillUntil(end, shown);
        } else {
            const double held = end - 1.0 / fps_;
            fillUntil(held, shown);
            if (fitsBetween(held, std::nullopt)) {
                const double absTime = contentTimeAt(held);
                write(pictureAt(shown, absTime).image, absTime, held, std::nullopt, std::nullopt);
            }
        }
    }
    if (layout_.exitHold > 0) {
        const VideoImageRef image = lastImage_;
        writeHold(image, lastAbsTime_, enter + layout_.outputLength + dwellWritten_, layout_.exitHold, false,
                  std::nullopt);
    }
    return written_;
}

} // namespace ostrel
