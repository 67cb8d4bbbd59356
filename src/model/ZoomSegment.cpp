/*
 * Turns a segment's optional zoom fields into concrete values, with one helper filling in the
 * defaults for both directions.
 */
#include "model/ZoomSegment.h"

#include <algorithm>

namespace ostrel {
namespace {

ZoomSegment::Transition transition(const std::optional<ZoomAnim>& anim, const std::optional<double>& seconds,
                                   const std::optional<BezierCurve>& curve)
{
    ZoomSegment::Transition result;
    result.kind = anim.value_or(ZoomAnim::Smooth);
    // Instant ignores a stored duration and takes 1/60 s, below the floor of the other kinds; for
    // those, 0.01 becomes 0.05 and an absent duration 0.8.
    result.seconds = result.kind == ZoomAnim::Instant
                         ? zoomFrameSeconds
                         : std::max(minimumZoomTransitionSeconds, seconds.value_or(defaultZoomTransitionSeconds));
    result.curve = curve.value_or(defaultZoomCurve);
    return result;
}

} // namespace

double ZoomSegment::resolvedLevel(double defaultLevel) const
{
    return std::max(1.0, level.value_or(defaultLevel));
}

ZoomSegment::Transition ZoomSegment::zoomIn() const
{
    return transition(inAnim, inDuration, inBezier);
}

ZoomSegment::Transition ZoomSegment::zoomOut() const
{
    // An absent flag counts as true, and the out fields are then ignored.
    if (outMatchesIn.value_or(true))
        return zoomIn();
    return transition(outAnim, outDuration, outBezier);
}

} // namespace ostrel
