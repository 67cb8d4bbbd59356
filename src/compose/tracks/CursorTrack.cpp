#include "compose/tracks/CursorTrack.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

std::shared_ptr<const CursorTrack> CursorTrack::fromMetadata(const RecordingMetadata& metadata)
{
    if (metadata.version < 2 || metadata.moves.empty())
        return nullptr;
    return std::make_shared<const CursorTrack>(Key{}, metadata);
}

double CursorTrack::videoScaleFor(std::int64_t displayWidth, std::int64_t displayPointWidth)
{
    if (displayPointWidth <= 0)
        return 2.0;
    return static_cast<double>(displayWidth) / static_cast<double>(displayPointWidth);
}

double CursorTrack::videoAspectFor(std::int64_t displayWidth, std::int64_t displayHeight)
{
    if (displayHeight <= 0)
        return 16.0 / 9.0;
    return static_cast<double>(displayWidth) / static_cast<double>(displayHeight);
}

double CursorTrack::aspectDistance(double x1, double y1, double x2, double y2, double aspect)
{
    const double dx = (x2 - x1) * aspect;
    const double dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

CursorTrack::CursorTrack(Key, const RecordingMetadata& metadata)
    : clicks_(metadata.clicks)
    , cursorShapes_(metadata.cursorShapes.value_or(std::vector<CursorShape>{}))
    , shapeFrames_(metadata.cursorShapeFrames.value_or(std::vector<CursorShapeFrame>{}))
    , videoScale_(videoScaleFor(metadata.displayWidth, metadata.displayPointWidth))
    , videoAspect_(videoAspectFor(metadata.displayWidth, metadata.displayHeight))
{
    const std::size_t n = metadata.moves.size();
    times_.reserve(n);
    xs_.reserve(n);
    ys_.reserve(n);
    for (const Move& move : metadata.moves) {
        times_.push_back(move.t);
        xs_.push_back(move.x);
        ys_.push_back(move.y);
    }
    computeLastActive();
}

// Consecutive samples are compared, not each sample with the last active
// one, so a slow drift of tiny steps never counts as activity.
void CursorTrack::computeLastActive()
{
    const std::size_t n = times_.size();
    movedAt_.push_back(0);
    for (std::size_t i = 1; i < n; ++i) {
        if (aspectDistance(xs_[i - 1], ys_[i - 1], xs_[i], ys_[i], videoAspect_) > kActivityThreshold)
            movedAt_.push_back(i);
    }
    movedAt_.shrink_to_fit();
}

double CursorTrack::lastActive(std::size_t index) const
{
    // movedAt_ starts with 0, so some entry is at or before any index.
    const auto after = std::upper_bound(movedAt_.begin(), movedAt_.end(), index);
    return times_[*(after - 1)];
}

std::ptrdiff_t CursorTrack::indexBefore(double t) const
{
    const auto n = static_cast<std::ptrdiff_t>(times_.size());
    if (t < times_[0])
        return -1;
    if (t >= times_[n - 1])
        return n - 1;
    if (n < 3)
        return 0;
    std::ptrdiff_t lo = 0;
    std::ptrdiff_t hi = n - 1;
    while (lo < hi - 1) {
        const std::ptrdiff_t mid = (lo + hi) / 2;
        if (t >= times_[mid])
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

QPointF CursorTrack::interpolated(double t) const
{
    const auto last = static_cast<std::ptrdiff_t>(times_.size()) - 1;
    const std::ptrdiff_t i = indexBefore(t);
    if (i < 0)
        return {xs_[0], ys_[0]};
    if (i >= last)
        return {xs_[last], ys_[last]};
    const double span = times_[i + 1] - times_[i];
    const double a = span > 0 ? (t - times_[i]) / span : 0.0;
    return {xs_[i] + (xs_[i + 1] - xs_[i]) * a, ys_[i] + (ys_[i + 1] - ys_[i]) * a};
}

QPointF CursorTrack::position(double t, double sigmaSeconds) const
{
    if (!(sigmaSeconds > 0.001))
        return interpolated(t);
    const auto last = static_cast<std::ptrdiff_t>(times_.size()) - 1;
    const std::ptrdiff_t lo = std::max<std::ptrdiff_t>(0, indexBefore(t - 3 * sigmaSeconds));
    const std::ptrdiff_t hi = std::min(indexBefore(t + 3 * sigmaSeconds) + 1, last);
    double sum = 0;
    double sumX = 0;
    double sumY = 0;
    for (std::ptrdiff_t i = lo; i <= hi; ++i) {
        const double z = (times_[i] - t) / sigmaSeconds;
        const double w = std::exp(-0.5 * z * z);
        sum += w;
        sumX += w * xs_[i];
        sumY += w * ys_[i];
    }
    if (sum > 0)
        return {sumX / sum, sumY / sum};
    return interpolated(t);
}

std::optional<std::int64_t> CursorTrack::cursorShapeIndex(double t) const
{
    if (shapeFrames_.empty())
        return std::nullopt;
    if (t < shapeFrames_.front().t || shapeFrames_.size() == 1)
        return shapeFrames_.front().i;
    std::int64_t index = shapeFrames_.front().i;
    for (const CursorShapeFrame& frame : shapeFrames_) {
        if (frame.t > t)
            break;
        index = frame.i;
    }
    return index;
}

} // namespace ostrel
