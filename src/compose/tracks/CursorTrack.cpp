/*
 * Answers where the pointer was, when it last moved noticeably and which cursor shape applied at a
 * given time. Both factories turn away metadata without moves, and the lookups rely on that when
 * they read the first and last sample unchecked. Construction stores the lists and then indexes
 * the samples that moved; the queries afterwards only read. Position queries go through one binary
 * search, so moves must be in order of time.
 */
#include "compose/tracks/CursorTrack.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

std::shared_ptr<const CursorTrack> CursorTrack::fromMetadata(const RecordingMetadata& metadata)
{
    if (metadata.version < 2 || metadata.moves.empty())
        return nullptr;
    return std::make_shared<const CursorTrack>(Key{}, metadata, metadata.moves);
}

std::shared_ptr<const CursorTrack> CursorTrack::takeFromMetadata(RecordingMetadata& metadata)
{
    if (metadata.version < 2 || metadata.moves.empty())
        return nullptr;
    // Only the moves leave the metadata; clicks and shapes are copied, and a rejected recording
    // keeps its moves.
    return std::make_shared<const CursorTrack>(Key{}, metadata, std::move(metadata.moves));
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
    // Scaling x by the aspect measures both axes in video heights: at 16:9 a step of 0.09 in x
    // counts as much as 0.16 in y.
    const double dx = (x2 - x1) * aspect;
    const double dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

CursorTrack::CursorTrack(Key, const RecordingMetadata& metadata, MoveList moves)
    : moves_(std::move(moves))
    , clicks_(metadata.clicks)
    , cursorShapes_(metadata.cursorShapes.value_or(std::vector<CursorShape>{}))
    , shapeFrames_(metadata.cursorShapeFrames.value_or(std::vector<CursorShapeFrame>{}))
    , videoScale_(videoScaleFor(metadata.displayWidth, metadata.displayPointWidth))
    , videoAspect_(videoAspectFor(metadata.displayWidth, metadata.displayHeight))
{
    // Needs moves_ and videoAspect_ already set, since the activity threshold applies to
    // aspect-corrected distance.
    computeLastActive();
}

// Consecutive samples are compared, not each sample with the last active
// one, so a slow drift of tiny steps never counts as activity. Counted
// first, so the list is allocated once at its size instead of grown and
// trimmed (fresh memory costs more than the comparisons).
void CursorTrack::computeLastActive()
{
    const std::size_t n = moves_.size();
    const auto moved = [this](std::size_t i) {
        const Move& a = moves_[i - 1];
        const Move& b = moves_[i];
        return aspectDistance(a.x, a.y, b.x, b.y, videoAspect_) > kActivityThreshold;
    };
    // Starts at 1 for the entry of sample 0, which is listed whether or not the pointer moved.
    std::size_t count = 1;
    for (std::size_t i = 1; i < n; ++i)
        count += moved(i) ? 1 : 0;
    movedAt_.reserve(count);
    movedAt_.push_back(0);
    for (std::size_t i = 1; i < n; ++i) {
        if (moved(i))
            movedAt_.push_back(static_cast<std::uint32_t>(i));
    }
}

double CursorTrack::lastActive(std::size_t index) const
{
    // movedAt_ starts with 0, so some entry is at or before any index.
    const auto after = std::upper_bound(movedAt_.begin(), movedAt_.end(), index);
    // The entry before the first one greater than index is the latest activity: with movedAt_ {0,
    // 4, 9} and index 6, the result is the time of sample 4.
    return moves_[*(after - 1)].t;
}

// Index of the last sample at or before t, or -1 when t precedes the first one.
std::ptrdiff_t CursorTrack::indexBefore(double t) const
{
    const auto n = static_cast<std::ptrdiff_t>(moves_.size());
    if (t < moves_[0].t)
        return -1;
    if (t >= moves_[n - 1].t)
        return n - 1;
    if (n < 3)
        return 0;
    // The loop keeps moves_[lo].t <= t < moves_[hi].t, so lo is the answer once the two are
    // neighbours.
    std::ptrdiff_t lo = 0;
    std::ptrdiff_t hi = n - 1;
    while (lo < hi - 1) {
        const std::ptrdiff_t mid = (lo + hi) / 2;
        if (t >= moves_[mid].t)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

QPointF CursorTrack::interpolated(double t) const
{
    const auto last = static_cast<std::ptrdiff_t>(moves_.size()) - 1;
    const std::ptrdiff_t i = indexBefore(t);
    if (i < 0)
        return {moves_[0].x, moves_[0].y};
    if (i >= last)
        return {moves_[last].x, moves_[last].y};
    const Move& a = moves_[i];
    const Move& b = moves_[i + 1];
    const double span = b.t - a.t;
    const double f = span > 0 ? (t - a.t) / span : 0.0;
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
}

QPointF CursorTrack::position(double t, double sigmaSeconds) const
{
    // Written as a negation so that a NaN sigma also takes the unsmoothed path.
    if (!(sigmaSeconds > 0.001))
        return interpolated(t);
    const auto last = static_cast<std::ptrdiff_t>(moves_.size()) - 1;
    // The window spans three sigmas either way, widened to the sample just outside each end, so a
    // gap between samples still leaves neighbours to average. At sigma 0.06 that is 0.18 s on each
    // side.
    const std::ptrdiff_t lo = std::max<std::ptrdiff_t>(0, indexBefore(t - 3 * sigmaSeconds));
    const std::ptrdiff_t hi = std::min(indexBefore(t + 3 * sigmaSeconds) + 1, last);
    double sum = 0;
    double sumX = 0;
    double sumY = 0;
    for (std::ptrdiff_t i = lo; i <= hi; ++i) {
        const Move& move = moves_[i];
        const double z = (move.t - t) / sigmaSeconds;
        const double w = std::exp(-0.5 * z * z);
        sum += w;
        sumX += w * move.x;
        sumY += w * move.y;
    }
    // Far from every sample the weights underflow to 0: 2.4 s away at sigma 0.06, z is 40 and
    // e^-800 is 0. Dividing by that sum would give NaN.
    if (sum > 0)
        return {sumX / sum, sumY / sum};
    return interpolated(t);
}

std::optional<std::int64_t> CursorTrack::cursorShapeIndex(double t) const
{
    if (shapeFrames_.empty())
        return std::nullopt;
    // Times before the first frame already show its shape.
    if (t < shapeFrames_.front().t || shapeFrames_.size() == 1)
        return shapeFrames_.front().i;
    std::int64_t index = shapeFrames_.front().i;
    // The early break needs frames in order of time; among frames with equal times the last one
    // wins.
    for (const CursorShapeFrame& frame : shapeFrames_) {
        if (frame.t > t)
            break;
        index = frame.i;
    }
    return index;
}

} // namespace ostrel
