/*
 * Bakes the camera's zoom, focus and tilt into evenly spaced samples, then answers queries from
 * them. The constructor walks time forward once, and every sample builds on the spring state left
 * by the one before, so the loop's order matters. An active segment's curve sets the zoom and a
 * spring carries it in between; the focus runs through its own spring throughout, aimed at a fixed
 * point, a pointer rest or the pointer itself. The queries change nothing and may come in any
 * order; they interpolate between samples, except that zoom and tilt do not blend into a cut.
 */
#include "compose/CameraTrack.h"

#include "compose/CursorTrack.h"
#include "compose/ZoomSegmentGenerator.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace ostrel {

namespace {

constexpr double P = CameraTrack::kPeriod;
constexpr double kPointerSigma = 0.06;

// Zoom spring (natural frequency 5/s) and focus spring (6.5/s), both
// critically damped.
constexpr double kZoomStiffness = 25.0;
// Critical damping is twice the square root of the stiffness: 2 × √25 = 10 here and 2 × √42.25 =
// 13 for the focus. Change each pair together, or the spring overshoots or drags.
constexpr double kZoomDamping = 10.0;
constexpr double kFocusStiffness = 42.25;
constexpr double kFocusDamping = 13.0;

constexpr double kHoldTailSeconds = 0.65;
constexpr double kRestLookAheadSeconds = 0.3;
constexpr double kRestAfterStartSeconds = 1.0;
constexpr double kAnchorSwitchDistance = 0.035;
constexpr double kUnzoomedBelow = 1.05;
constexpr double kZoomingOutAbove = 1.02;
constexpr double kHeldOutAtMost = 1.01;
constexpr double kFastestInheritedSpeed = 10.0;

// A segment with what every sample needs precomputed.
struct Prepared {
    const CameraSegment* segment = nullptr;
    double end = 0;
    // The hold window leaves out the last 0.65 s, or the second half of a
    // segment shorter than 1.3 s.
    double holdEnd = 0;
    double peak = 1;
    double inSeconds = 0;
    double outSeconds = 0;
};

// Shortens transitions that do not fit, keeping their proportion. A 1 s segment with 0.8 s in and
// 1.2 s out is scaled by 1 / 2, to 0.4 s and 0.6 s, which meet without overlapping; its hold
// window ends after 0.5 s. The 0.01 s floor keeps the length positive for empty segments.
Prepared prepare(const CameraSegment& segment)
{
    Prepared p;
    p.segment = &segment;
    p.end = segment.end;
    p.holdEnd = segment.end - std::min(kHoldTailSeconds, (segment.end - segment.start) / 2);
    p.peak = std::max(1.0, segment.level);
    const double length = std::max(0.01, segment.end - segment.start);
    p.inSeconds = segment.zoomIn.seconds;
    p.outSeconds = segment.zoomOut.seconds;
    const double both = p.inSeconds + p.outSeconds;
    if (both > length) {
        p.inSeconds *= length / both;
        p.outSeconds *= length / both;
    }
    return p;
}

double eased(const CameraTransition& transition, double q)
{
    return transition.curve(std::clamp(q, 0.0, 1.0));
}

// Finds the first segment, in start order, whose window [start, window end]
// holds t. Times only grow, so segments whose window has ended are skipped
// for good and each lookup is short.
class WindowSearch {
public:
    WindowSearch(const std::vector<Prepared>& segments, double Prepared::*windowEnd)
        : segments_(segments)
        , windowEnd_(windowEnd)
    {
    }

    // Calls must come with times that do not decrease. Where segments overlap, the earlier start
    // wins until its window ends: with 0–4 s and 2–6 s, t = 3 gives the first and t = 5 the
    // second.
    const Prepared* find(double t)
    {
        // Drops only the leading run of ended windows. One that ended behind a longer, still open
        // window is stepped over by the loop below.
        while (front_ < segments_.size() && segments_[front_].*windowEnd_ < t)
            ++front_;
        for (std::size_t i = front_; i < segments_.size() && segments_[i].segment->start <= t; ++i) {
            if (t <= segments_[i].*windowEnd_)
                return &segments_[i];
        }
        return nullptr;
    }

private:
    // Held by reference, and find() returns pointers into it, so the vector must not grow or go
    // away during the search.
    const std::vector<Prepared>& segments_;
    double Prepared::*windowEnd_;
    std::size_t front_ = 0;
};

struct Focus {
    QPointF position;
    QPointF velocity;
};

// The velocity is updated first and the position then uses the new value; this order keeps the
// stepped spring steadier than using the old velocity would.
void stepSpring(Focus& focus, QPointF target)
{
    focus.velocity += (kFocusStiffness * (target - focus.position) - kFocusDamping * focus.velocity) * P;
    focus.position += focus.velocity * P;
}

// A duration that is NaN, infinite, negative or beyond the limit counts as 0, which bounds the
// number of samples.
double usableDuration(double durationSeconds)
{
    const bool usable = std::isfinite(durationSeconds) && durationSeconds >= 0
        && durationSeconds <= CameraTrack::kLongestDurationSeconds;
    return usable ? durationSeconds : 0.0;
}

} // namespace

std::size_t CameraTrack::sampleCountFor(double durationSeconds, double lastPointerSeconds, double lastSegmentEnd)
{
    const double duration = usableDuration(durationSeconds);
    double covered = duration;
    // NaN compares false and so is never taken.
    if (lastPointerSeconds > covered)
        covered = lastPointerSeconds;
    if (lastSegmentEnd > covered)
        covered = lastSegmentEnd;
    // Pointer data or segments may extend the track past its duration, but by no more than the
    // margin.
    covered = std::max(0.1, std::min(covered, duration + kDurationMarginSeconds));
    // The extra samples give a time in the last partial period a neighbour on both sides: 10.4
    // periods make 12 samples, 0 to 11.
    return static_cast<std::size_t>(std::floor(covered / P)) + 2;
}

CameraTrack::CameraTrack(std::vector<CameraSegment> segments, const CursorTrack* track, double durationSeconds,
    const CardToVideo& cardToVideoUV)
{
    // Must come before the sort, since a NaN start would break the ordering it relies on. The sort
    // is stable, so among equal starts the segment given first stays first and wins the lookup.
    std::erase_if(segments, [](const CameraSegment& s) { return !std::isfinite(s.start) || !std::isfinite(s.end); });
    std::stable_sort(segments.begin(), segments.end(),
        [](const CameraSegment& a, const CameraSegment& b) { return a.start < b.start; });
    std::vector<Prepared> prepared;
    prepared.reserve(segments.size());
    double lastEnd = 0;
    for (const CameraSegment& segment : segments) {
        prepared.push_back(prepare(segment));
        lastEnd = std::max(lastEnd, segment.end);
        hasTiltPoses_ = hasTiltPoses_ || segment.hasTilt();
    }

    const std::size_t n = sampleCountFor(durationSeconds, track ? track->times().back() : 0.0, lastEnd);
    zooms_.resize(n);
    targets_.resize(n);
    fx_.resize(n);
    fy_.resize(n);
    tiltW_.resize(n);
    tiltPX_.resize(n);
    tiltPY_.resize(n);
    snaps_.resize(n);

    const double aspect = track ? track->videoAspect() : 16.0 / 9.0;
    const std::vector<ZoomSegmentGenerator::RestPoint> rests
        = track ? ZoomSegmentGenerator::restPoints(*track) : std::vector<ZoomSegmentGenerator::RestPoint>{};
    // Moves r to the last rest at or before upTo, and never back. It relies on the rests being in
    // time order; r = -1 means that none has been reached.
    const auto advanceRest = [&rests](std::ptrdiff_t& r, double upTo) {
        while (r + 1 < static_cast<std::ptrdiff_t>(rests.size()) && rests[r + 1].t <= upTo)
            ++r;
    };

    Focus focus{track ? track->position(0, kPointerSigma) : cardToVideoUV(QPointF(0.5, 0.5)), {}};
    QPointF anchor = focus.position;
    std::ptrdiff_t r = -1;
    double lastTarget = 1;
    double z = 1;
    double u = 0;
    std::optional<QUuid> previousActive;
    WindowSearch activeSearch(prepared, &Prepared::end);
    WindowSearch holdSearch(prepared, &Prepared::holdEnd);

    for (std::size_t k = 0; k < n; ++k) {
        const double t = static_cast<double>(k) * P;

        // Segments at t.
        const Prepared* active = activeSearch.find(t);
        const Prepared* hold = holdSearch.find(t);
        const double h = hold ? hold->segment->level : 1.0;
        if (hold)
            lastTarget = h;
        // True on the first sample of a segment, whether it follows a gap or directly replaces
        // another one.
        const bool change = active && (!previousActive || *previousActive != active->segment->id);
        previousActive = active ? std::optional<QUuid>(active->segment->id) : std::nullopt;
        const bool fixedFocus = active && (!track || active->segment->manualFocus);

        // Zoom spring; inside a segment its curve replaces z below.
        u += (kZoomStiffness * (h - z) - kZoomDamping * u) * P;
        z += u * P;

        // Focus target.
        QPointF target;
        if (fixedFocus) {
            target = active->segment->focus;
            anchor = target;
        } else {
            // A new segment may aim at a rest up to 1 s after its start, later samples look only
            // 0.3 s ahead. For a start at 2 s, rests up to 3 s count at once, and the second call
            // adds nothing until t passes 2.7 s.
            if (change)
                advanceRest(r, active->segment->start + kRestAfterStartSeconds);
            advanceRest(r, t + kRestLookAheadSeconds);
            // While pulling back the camera holds its focus instead of panning.
            const bool zoomingOut = z > kZoomingOutAbove && h <= kHeldOutAtMost;
            // Before the first rest the camera follows the smoothed pointer. Without a track,
            // outside segments, it stays where it is.
            if (r < 0) {
                target = (zoomingOut || !track) ? focus.position : track->position(t, kPointerSigma);
            } else {
                const ZoomSegmentGenerator::RestPoint& rest = rests[r];
                // A rest close to the current anchor does not replace it, so small pointer moves
                // leave the camera still. A new segment takes its rest whatever the distance.
                if (change
                    || CursorTrack::aspectDistance(rest.x, rest.y, anchor.x(), anchor.y(), aspect)
                        >= kAnchorSwitchDistance)
                    anchor = QPointF(rest.x, rest.y);
                target = zoomingOut ? focus.position : anchor;
            }
        }

        // Focus spring; a new segment that starts un-zoomed jumps there.
        if (change && z < kUnzoomedBelow)
            focus = {target, {}};
        stepSpring(focus, target);

        // Zoom inside the active segment.
        bool cut = false;
        TiltPose pose;
        if (active) {
            const CameraSegment& segment = *active->segment;
            double weight = 1;
            // With a peak of 2, half-way progress c = 0.5 gives a zoom of 1.5 and a tilt weight of
            // 0.5. A transition of 0 s never reaches its division, because an active segment has
            // start ≤ t ≤ end.
            if (t < segment.start + active->inSeconds) {
                const double c = eased(segment.zoomIn, (t - segment.start) / active->inSeconds);
                z = 1 + (active->peak - 1) * c;
                weight = c;
                cut = segment.zoomIn.cut;
            } else if (t > segment.end - active->outSeconds) {
                const double c
                    = eased(segment.zoomOut, (t - (segment.end - active->outSeconds)) / active->outSeconds);
                z = 1 + (active->peak - 1) * (1 - c);
                weight = 1 - c;
                cut = segment.zoomOut.cut;
            } else {
                z = active->peak;
            }
            if (segment.hasTilt())
                pose = {weight, segment.tiltDX, segment.tiltDY};
            // The spring takes over at the curve's speed, but a jump does not
            // fling it.
            u = (z - (k > 0 ? zooms_[k - 1] : 1.0)) / P;
            if (std::abs(u) > kFastestInheritedSpeed)
                u = 0;
        }

        // Only the stored value is held at 1 or more; z keeps the spring's own state, which may
        // dip below.
        zooms_[k] = std::max(1.0, z);
        // lastTarget outlives its hold window, so the target keeps the last held level through the
        // zoom-out and the gap after it.
        targets_[k] = std::max(1.0, lastTarget);
        fx_[k] = focus.position.x();
        fy_[k] = focus.position.y();
        snaps_[k] = cut;
        tiltW_[k] = pose.w;
        tiltPX_[k] = pose.x;
        tiltPY_[k] = pose.y;
    }
}

double CameraTrack::samplePosition(double t) const
{
    const auto last = static_cast<double>(size() - 1);
    // Written as a negation so that NaN, like zero and negative times, lands on the first sample.
    if (!(t > 0))
        return 0;
    return std::min(t / P, last);
}

// Position 3.25 gives samples 3 and 4 with f = 0.25. At or past the end both indices are the last
// sample, f is 0 and no cut is reported. There must be at least one sample, which evaluate() and
// tilt() check first.
CameraTrack::Lookup CameraTrack::lookup(double t) const
{
    const double x = samplePosition(t);
    const std::size_t last = size() - 1;
    Lookup l;
    const auto i = static_cast<std::size_t>(x);
    l.i0 = std::min(i, last);
    l.i1 = std::min(l.i0 + 1, last);
    l.f = std::clamp(x - static_cast<double>(l.i0), 0.0, 1.0);
    l.intoCut = i < last && snaps_[l.i1];
    return l;
}

CameraTrack::State CameraTrack::evaluate(double t) const
{
    if (zooms_.empty())
        return {};
    const Lookup l = lookup(t);
    const auto blend = [&l](const std::vector<double>& v) { return v[l.i0] + (v[l.i1] - v[l.i0]) * l.f; };
    State state;
    // On the way into a cut the zoom stays at the earlier sample and switches when the next one is
    // reached, so no in-between zoom appears. The focus is blended even there.
    state.zoom = l.intoCut ? zooms_[l.i0] : blend(zooms_);
    state.zoomTarget = std::max(targets_[l.i0], targets_[l.i1]);
    state.focus = QPointF(blend(fx_), blend(fy_));
    return state;
}

CameraTrack::TiltPose CameraTrack::tilt(double t) const
{
    if (zooms_.empty())
        return {};
    const Lookup l = lookup(t);
    if (l.intoCut)
        return {tiltW_[l.i0], tiltPX_[l.i0], tiltPY_[l.i0]};
    const auto blend = [&l](const std::vector<double>& v) { return v[l.i0] + (v[l.i1] - v[l.i0]) * l.f; };
    return {blend(tiltW_), blend(tiltPX_), blend(tiltPY_)};
}

// The order of a and b does not matter. It tests the samples after the earlier time up to and
// including the later one: positions 3.2 and 5.0 test samples 4 and 5, while 2.5 and 2.7 test
// none. Both limits are capped, so a range at or past the end tests the last sample.
bool CameraTrack::hasCut(double a, double b) const
{
    if (snaps_.empty())
        return false;
    const double lo = std::min(samplePosition(a), samplePosition(b));
    const double hi = std::max(samplePosition(a), samplePosition(b));
    const std::size_t last = size() - 1;
    const std::size_t first = std::min(static_cast<std::size_t>(std::floor(lo)) + 1, last);
    const std::size_t end = std::min(static_cast<std::size_t>(std::floor(hi)), last);
    for (std::size_t i = first; i <= end; ++i) {
        if (snaps_[i])
            return true;
    }
    return false;
}

} // namespace ostrel
