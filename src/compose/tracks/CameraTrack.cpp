#include "compose/tracks/CameraTrack.h"

#include "compose/tracks/CursorTrack.h"
#include "compose/tracks/ZoomSegmentGenerator.h"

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

    const Prepared* find(double t)
    {
        while (front_ < segments_.size() && segments_[front_].*windowEnd_ < t)
            ++front_;
        for (std::size_t i = front_; i < segments_.size() && segments_[i].segment->start <= t; ++i) {
            if (t <= segments_[i].*windowEnd_)
                return &segments_[i];
        }
        return nullptr;
    }

private:
    const std::vector<Prepared>& segments_;
    double Prepared::*windowEnd_;
    std::size_t front_ = 0;
};

std::vector<CameraSegment> resolved(const std::vector<ZoomSegment>& segments, double defaultLevel,
    bool followsPointer, const CameraTrack::CardToVideo& cardToVideoUV)
{
    std::vector<CameraSegment> result;
    result.reserve(segments.size());
    for (const ZoomSegment& segment : segments)
        result.push_back(CameraSegment::from(segment, defaultLevel, followsPointer, cardToVideoUV));
    return result;
}

double usableDuration(double durationSeconds)
{
    const bool usable = std::isfinite(durationSeconds) && durationSeconds >= 0
        && durationSeconds <= CameraTrack::kLongestDurationSeconds;
    return usable ? durationSeconds : 0.0;
}

// The zoom a segment's own curves ask for at t, with the tilt weight.
struct SegmentZoom {
    double zoom = 1;
    double weight = 1;
    bool cut = false;
};

SegmentZoom segmentZoom(const Prepared& active, double t)
{
    const CameraSegment& segment = *active.segment;
    if (t < segment.start + active.inSeconds) {
        const double c = eased(segment.zoomIn, (t - segment.start) / active.inSeconds);
        return {1 + (active.peak - 1) * c, c, segment.zoomIn.cut};
    }
    if (t > segment.end - active.outSeconds) {
        const double c = eased(segment.zoomOut, (t - (segment.end - active.outSeconds)) / active.outSeconds);
        return {1 + (active.peak - 1) * (1 - c), 1 - c, segment.zoomOut.cut};
    }
    return {active.peak, 1, false};
}

// One sample of the path.
struct PathSample {
    double zoom = 1;
    double target = 1;
    QPointF focus;
    bool cut = false;
    CameraTrack::TiltPose pose;
};

// Integrates the camera in fixed steps: a zoom spring between segments, the
// segments' curves inside them, and a focus spring towards a fixed focus, a
// rest point or the smoothed pointer. Steps must come in order of time.
class PathIntegrator {
public:
    PathIntegrator(const std::vector<Prepared>& segments, const CursorTrack* track, QPointF cardCentre)
        : track_(track)
        , aspect_(track ? track->videoAspect() : 16.0 / 9.0)
        , activeSearch_(segments, &Prepared::end)
        , holdSearch_(segments, &Prepared::holdEnd)
    {
        if (track)
            rests_ = ZoomSegmentGenerator::restPoints(*track);
        focus_ = track ? track->position(0, kPointerSigma) : cardCentre;
        anchor_ = focus_;
    }

    PathSample step(double t, double previousZoom)
    {
        const Moment moment = momentAt(t);
        springZoom(moment.holdLevel);
        const QPointF target = focusTarget(moment, t);
        springFocus(moment.change, target);

        PathSample sample;
        if (moment.active) {
            const SegmentZoom own = segmentZoom(*moment.active, t);
            z_ = own.zoom;
            sample.cut = own.cut;
            const CameraSegment& segment = *moment.active->segment;
            if (segment.hasTilt())
                sample.pose = {own.weight, segment.tiltDX, segment.tiltDY};
            // The spring takes over at the curve's speed, but a jump does not
            // fling it.
            u_ = (z_ - previousZoom) / P;
            if (std::abs(u_) > kFastestInheritedSpeed)
                u_ = 0;
        }
        sample.zoom = std::max(1.0, z_);
        sample.target = std::max(1.0, lastTarget_);
        sample.focus = focus_;
        return sample;
    }

private:
    struct Moment {
        const Prepared* active = nullptr;
        double holdLevel = 1;
        bool change = false;
        bool fixedFocus = false;
    };

    Moment momentAt(double t)
    {
        Moment moment;
        moment.active = activeSearch_.find(t);
        if (const Prepared* hold = holdSearch_.find(t)) {
            moment.holdLevel = hold->segment->level;
            lastTarget_ = moment.holdLevel;
        }
        const std::optional<QUuid> id
            = moment.active ? std::optional<QUuid>(moment.active->segment->id) : std::nullopt;
        moment.change = id && id != previousActive_;
        previousActive_ = id;
        moment.fixedFocus = moment.active && (!track_ || moment.active->segment->manualFocus);
        return moment;
    }

    // Inside a segment the segment's curve replaces this zoom; between
    // segments it glides back to 1.
    void springZoom(double holdLevel)
    {
        u_ += (kZoomStiffness * (holdLevel - z_) - kZoomDamping * u_) * P;
        z_ += u_ * P;
    }

    QPointF focusTarget(const Moment& moment, double t)
    {
        if (moment.fixedFocus) {
            anchor_ = moment.active->segment->focus;
            return anchor_;
        }
        if (moment.change)
            advanceRest(moment.active->segment->start + kRestAfterStartSeconds);
        advanceRest(t + kRestLookAheadSeconds);
        // While pulling back the camera holds its focus instead of panning.
        const bool zoomingOut = z_ > kZoomingOutAbove && moment.holdLevel <= kHeldOutAtMost;
        if (rest_ < 0)
            return (zoomingOut || !track_) ? focus_ : track_->position(t, kPointerSigma);
        const ZoomSegmentGenerator::RestPoint& rest = rests_[rest_];
        if (moment.change
            || CursorTrack::aspectDistance(rest.x, rest.y, anchor_.x(), anchor_.y(), aspect_) >= kAnchorSwitchDistance)
            anchor_ = QPointF(rest.x, rest.y);
        return zoomingOut ? focus_ : anchor_;
    }

    // Moves forward only, to the last rest point at or before upTo.
    void advanceRest(double upTo)
    {
        while (rest_ + 1 < static_cast<std::ptrdiff_t>(rests_.size()) && rests_[rest_ + 1].t <= upTo)
            ++rest_;
    }

    // A new segment that starts practically un-zoomed jumps to its target.
    void springFocus(bool change, QPointF target)
    {
        if (change && z_ < kUnzoomedBelow) {
            focus_ = target;
            velocity_ = {};
        }
        velocity_ += (kFocusStiffness * (target - focus_) - kFocusDamping * velocity_) * P;
        focus_ += velocity_ * P;
    }

    const CursorTrack* track_;
    double aspect_;
    std::vector<ZoomSegmentGenerator::RestPoint> rests_;
    WindowSearch activeSearch_;
    WindowSearch holdSearch_;
    QPointF focus_;
    QPointF velocity_;
    QPointF anchor_;
    std::ptrdiff_t rest_ = -1;
    double lastTarget_ = 1;
    double z_ = 1;
    double u_ = 0;
    std::optional<QUuid> previousActive_;
};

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
    // A known duration bounds the path; before it is known (0) the path
    // reaches the last pointer sample or segment end, up to a day.
    const double longest = duration > 0 ? duration + kDurationMarginSeconds : kLongestDurationSeconds;
    covered = std::max(0.1, std::min(covered, longest));
    return static_cast<std::size_t>(std::floor(covered / P)) + 2;
}

CameraTrack::CameraTrack(const std::vector<ZoomSegment>& segments, double defaultLevel, const CursorTrack* track,
    double durationSeconds, const CardToVideo& cardToVideoUV)
    : CameraTrack(resolved(segments, defaultLevel, track != nullptr, cardToVideoUV), track, durationSeconds,
        cardToVideoUV)
{
}

CameraTrack::CameraTrack(std::vector<CameraSegment> segments, const CursorTrack* track, double durationSeconds,
    const CardToVideo& cardToVideoUV)
{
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

    const std::size_t n = sampleCountFor(durationSeconds, track ? track->moves().back().t : 0.0, lastEnd);
    // An hour's path is megabytes: filled in one pass with no zeroing first,
    // and the tilt columns only when some segment tilts.
    zooms_.reserve(n);
    targets_.reserve(n);
    fx_.reserve(n);
    fy_.reserve(n);
    snaps_.reserve(n);
    if (hasTiltPoses_) {
        tiltW_.reserve(n);
        tiltPX_.reserve(n);
        tiltPY_.reserve(n);
    }

    PathIntegrator integrator(prepared, track, track ? QPointF() : cardToVideoUV(QPointF(0.5, 0.5)));
    for (std::size_t k = 0; k < n; ++k) {
        const PathSample sample = integrator.step(static_cast<double>(k) * P, k > 0 ? zooms_.back() : 1.0);
        zooms_.push_back(sample.zoom);
        targets_.push_back(sample.target);
        fx_.push_back(sample.focus.x());
        fy_.push_back(sample.focus.y());
        snaps_.push_back(sample.cut);
        if (hasTiltPoses_) {
            tiltW_.push_back(sample.pose.w);
            tiltPX_.push_back(sample.pose.x);
            tiltPY_.push_back(sample.pose.y);
        }
    }
}

double CameraTrack::samplePosition(double t) const
{
    const auto last = static_cast<double>(size() - 1);
    if (!(t > 0))
        return 0;
    return std::min(t / P, last);
}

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
    const auto blend = [&l](const Column& v) { return v[l.i0] + (v[l.i1] - v[l.i0]) * l.f; };
    State state;
    state.zoom = l.intoCut ? zooms_[l.i0] : blend(zooms_);
    state.zoomTarget = std::max(targets_[l.i0], targets_[l.i1]);
    state.focus = QPointF(blend(fx_), blend(fy_));
    return state;
}

CameraTrack::TiltPose CameraTrack::tilt(double t) const
{
    if (tiltW_.empty())
        return {};
    const Lookup l = lookup(t);
    if (l.intoCut)
        return {tiltW_[l.i0], tiltPX_[l.i0], tiltPY_[l.i0]};
    const auto blend = [&l](const Column& v) { return v[l.i0] + (v[l.i1] - v[l.i0]) * l.f; };
    return {blend(tiltW_), blend(tiltPX_), blend(tiltPY_)};
}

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
