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

long long ExportTimeline::runSamples(ExportFrameSource& source)
{
    const double enter = layout_.enterHold;
    std::size_t nextDwell = 0;
    double dwellWritten = 0;
    VideoImageRef lastImage;
    double lastAbsTime = 0;
    bool first = true;
    while (std::optional<SourceFrame> sample = source.next()) {
        cancel_.throwIfCancelled();
        if (!sample->image)
            continue;
        const double p = sample->pts;
        const std::optional<std::size_t> index = clipForSample(p);
        if (!index)
            continue;
        const KeptClip& clip = layout_.clips[*index];
        const double u = clip.outputStart + (p - clip.start) / clip.speed;
        if (u < 0)
            continue;
        if (lastWrittenPts_ >= 0 && (dwellWritten + u + enter) - lastWrittenPts_ < gap_)
            continue;
        if (first) {
            first = false;
            if (enter > 0)
                writeHold(sample->image, p, 0, enter, true, enter + dwellWritten + u);
        }
        while (nextDwell < layout_.dwells.size() && layout_.dwells[nextDwell].time - kDueTolerance <= p) {
            const DwellPause& dwell = layout_.dwells[nextDwell++];
            const long long frames = holdFrameCount(fps_, dwell.duration);
            double begin = clip.outputStart + (dwell.time - clip.start) / clip.speed + enter + dwellWritten;
            // A dwell first reached in a later clip (its time lies before this
            // clip) freezes this clip's first frame at the clip's own start.
            begin = std::max(begin, clip.outputStart + enter + dwellWritten);
            const double samplePts = enter + dwellWritten + u;
            begin = std::min(begin, samplePts);
            // A dwell whose time lies between two pictures may start right
            // after the frame before it: it starts a frame after that one
            // instead (its own sample's place at the latest), in step with
            // the frames around it.
            if (lastWrittenPts_ >= 0 && begin - lastWrittenPts_ < gap_)
                begin = std::min(lastWrittenPts_ + 1.0 / fps_, samplePts);
            dwellWritten += dwell.duration;
            const double next = enter + dwellWritten + u;
            for (long long k = 0; k < frames; ++k) {
                const double pts = begin + double(k) / fps_;
                if (fitsBetween(pts, next))
                    write(sample->image, dwell.time, pts, std::nullopt, std::nullopt);
            }
        }
        write(sample->image, p, enter + dwellWritten + u, std::nullopt, std::nullopt);
        lastImage = sample->image;
        lastAbsTime = p;
    }
    if (lastImage && layout_.exitHold <= 0 && pictureEnd_) {
        // One more frame of the last picture, a frame before the end, makes
        // the movie last to the end of the picture (its frames last until the
        // next one starts); not when that is less than a frame gap away.
        const double end = enter + dwellWritten + outputTimeOf(*pictureEnd_);
        const double held = end - 1.0 / fps_;
        if (fitsBetween(held, std::nullopt))
            write(lastImage, lastAbsTime, held, std::nullopt, std::nullopt);
    }
    if (lastImage && layout_.exitHold > 0)
        writeHold(lastImage, lastAbsTime, enter + layout_.outputLength + dwellWritten, layout_.exitHold, false,
                  std::nullopt);
    return written_;
}

} // namespace ostrel
