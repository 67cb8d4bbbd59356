/*
 * Turns timeline zoom segments into the resolved form the camera track runs, with each transition
 * reduced to a length, a cut flag and an easing function.
 */
#include "compose/tracks/CameraSegment.h"

#include <cmath>
#include <utility>

namespace ostrel {

namespace {
constexpr double kFrameSeconds = 1.0 / 60.0;
// 1 − 7.64 × e^(−6.64): the unscaled curve's value at q = 1.
constexpr double kSmoothScale = 0.99001431185709;
} // namespace

double CameraTransition::smoothProgress(double q)
{
    // At q = 0.5 this gives (1 − 0.0362 × 4.32) / 0.990 ≈ 0.85, so most of the move happens in the
    // first half.
    return (1.0 - std::exp(-6.64 * q) * (1.0 + 6.64 * q)) / kSmoothScale;
}

CameraTransition CameraTransition::smooth(double seconds)
{
    return {seconds, false, &CameraTransition::smoothProgress};
}

CameraTransition CameraTransition::instant()
{
    // The length must stay above 0 because the camera track divides by it; the constant curve puts
    // even the first sample at full progress.
    return {kFrameSeconds, true, [](double) { return 1.0; }};
}

CameraTransition CameraTransition::custom(double seconds, std::function<double(double)> curve)
{
    return {seconds, false, std::move(curve)};
}

CameraTransition CameraTransition::from(const ZoomSegment::Transition& transition)
{
    switch (transition.kind) {
    case ZoomAnim::Instant:
        return instant();
    case ZoomAnim::Custom:
        // The lambda holds its own copy of the curve, so it may outlive the segment.
        return custom(transition.seconds, [curve = transition.curve](double q) { return curve.value(q); });
    case ZoomAnim::Smooth:
        break;
    }
    return smooth(transition.seconds);
}

CameraSegment CameraSegment::from(const ZoomSegment& segment, double defaultLevel, bool followsPointer,
    const std::function<QPointF(QPointF)>& cardToVideoUV)
{
    CameraSegment result;
    result.id = segment.id;
    result.start = segment.start;
    result.end = segment.end;
    result.level = segment.level.value_or(defaultLevel);
    result.manualFocus = segment.resolvedMode() == ZoomSegment::Mode::Manual;
    // When the pointer is followed, the default centre stays and is not read by the camera track.
    if (result.manualFocus || !followsPointer)
        result.focus = cardToVideoUV(QPointF(segment.resolvedFocusX(), segment.resolvedFocusY()));
    result.zoomIn = CameraTransition::from(segment.zoomIn());
    result.zoomOut = CameraTransition::from(segment.zoomOut());
    result.tiltDX = segment.tiltDX.value_or(0);
    result.tiltDY = segment.tiltDY.value_or(0);
    return result;
}

} // namespace ostrel
