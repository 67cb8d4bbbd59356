#include "compose/tracks/ZoomSegmentGenerator.h"

#include "compose/tracks/CursorTrack.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace ostrel::ZoomSegmentGenerator {

namespace {

// The pointer stays "at one spot" within this distance of where it stopped.
constexpr double kDwellRadius = 0.055;
// ... for at least this long.
constexpr double kDwellSeconds = 0.55;
// A dwell counts as an arrival when the pointer was this far from it during
// the second before.
constexpr double kArrivalDistance = 0.06;
constexpr double kArrivalLookBackSeconds = 1.0;

constexpr double kClickLeadSeconds = 0.35;
constexpr double kClickTailSeconds = 1.6;
constexpr double kDwellLeadSeconds = 0.3;
constexpr double kDwellTailSeconds = 0.5;
constexpr double kMergeGapSeconds = 1.0;
constexpr double kShortestSegmentSeconds = 1.0;

struct Dwell {
    std::size_t first = 0;
    std::size_t last = 0;
};

double distance(const CursorTrack& track, std::size_t a, std::size_t b)
{
    const MoveList& moves = track.moves();
    return CursorTrack::aspectDistance(moves[a].x, moves[a].y, moves[b].x, moves[b].y, track.videoAspect());
}

// The radius is measured from the anchor (the first sample after the last
// jump), not between consecutive samples, so a slow drift eventually leaves.
std::vector<Dwell> dwellIndexRanges(const CursorTrack& track)
{
    std::vector<Dwell> dwells;
    const MoveList& m = track.moves();
    const std::size_t n = m.size();
    if (n < 3)
        return dwells;
    std::size_t anchor = 0;
    std::optional<std::size_t> open;
    for (std::size_t i = 1; i < n; ++i) {
        if (distance(track, anchor, i) > kDwellRadius) {
            if (open && m[i - 1].t - m[*open].t >= kDwellSeconds)
                dwells.push_back({*open, i - 1});
            open.reset();
            anchor = i;
        } else if (!open && m[i].t - m[anchor].t >= kDwellSeconds) {
            open = anchor;
        }
    }
    if (open && m[n - 1].t - m[*open].t >= kDwellSeconds)
        dwells.push_back({*open, n - 1});
    return dwells;
}

// True when the pointer travelled to sample k during the preceding second; a
// dwell at the very start of the recording has no arrival.
bool hasArrival(const CursorTrack& track, std::size_t k)
{
    const MoveList& m = track.moves();
    std::size_t j = k;
    while (j > 0 && m[j - 1].t >= m[k].t - kArrivalLookBackSeconds)
        --j;
    for (std::size_t m = j; m < k; ++m) {
        if (distance(track, m, k) > kArrivalDistance)
            return true;
    }
    return false;
}

std::vector<TimeWindow> dwellIntervals(const CursorTrack& track)
{
    std::vector<TimeWindow> intervals;
    for (const Dwell& dwell : dwellIndexRanges(track)) {
        if (hasArrival(track, dwell.first))
            intervals.push_back({track.moves()[dwell.first].t, track.moves()[dwell.last].t});
    }
    return intervals;
}

std::vector<TimeWindow> candidateWindows(const CursorTrack& track)
{
    std::vector<TimeWindow> windows;
    for (const auto& click : track.clicks())
        windows.push_back({click.t - kClickLeadSeconds, click.t + kClickTailSeconds});
    for (const TimeWindow& dwell : dwellIntervals(track))
        windows.push_back({dwell.start - kDwellLeadSeconds, dwell.end + kDwellTailSeconds});
    // Stable, so that at equal starts clicks stay before dwells.
    std::stable_sort(windows.begin(), windows.end(),
        [](const TimeWindow& a, const TimeWindow& b) { return a.start < b.start; });
    return windows;
}

// A gap of exactly one second still merges.
std::vector<TimeWindow> merged(const std::vector<TimeWindow>& windows)
{
    std::vector<TimeWindow> result;
    for (const TimeWindow& window : windows) {
        if (!result.empty() && result.back().end + kMergeGapSeconds >= window.start)
            result.back().end = std::max(result.back().end, window.end);
        else
            result.push_back(window);
    }
    return result;
}

} // namespace

std::vector<TimeWindow> segmentWindows(const CursorTrack& track)
{
    const double length = track.moves().back().t;
    std::vector<TimeWindow> kept;
    for (TimeWindow window : merged(candidateWindows(track))) {
        window.start = std::max(window.start, 0.0);
        window.end = std::min(window.end, length);
        if (window.end - window.start >= kShortestSegmentSeconds)
            kept.push_back(window);
    }
    return kept;
}

std::vector<ZoomSegment> generate(const CursorTrack& track)
{
    std::vector<ZoomSegment> segments;
    for (const TimeWindow& window : segmentWindows(track)) {
        ZoomSegment segment;
        segment.id = QUuid::createUuid();
        segment.start = window.start;
        segment.end = window.end;
        segments.push_back(segment);
    }
    return segments;
}

std::vector<RestPoint> restPoints(const CursorTrack& track)
{
    std::vector<RestPoint> points;
    for (const Dwell& dwell : dwellIndexRanges(track)) {
        double sumX = 0;
        double sumY = 0;
        for (std::size_t i = dwell.first; i <= dwell.last; ++i) {
            sumX += track.moves()[i].x;
            sumY += track.moves()[i].y;
        }
        const auto count = static_cast<double>(dwell.last - dwell.first + 1);
        points.push_back({track.moves()[dwell.first].t, sumX / count, sumY / count});
    }
    for (const auto& click : track.clicks())
        points.push_back({click.t, click.x, click.y});
    std::stable_sort(points.begin(), points.end(),
        [](const RestPoint& a, const RestPoint& b) { return a.t < b.t; });
    return points;
}

} // namespace ostrel::ZoomSegmentGenerator
