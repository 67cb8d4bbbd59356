/*
 * Supplies the easing curves and lengths with which a camera segment zooms in and out.
 */
#include "compose/CameraSegment.h"

#include <cmath>
#include <utility>

namespace ostrel {

namespace {
constexpr double kFrameSeconds = 1.0 / 60.0;
// 1 − 7.64 × e^(−6.64): the unscaled curve's value at q = 1.
constexpr double kSmoothScale = 0.99001431185709;
} // namespace

// A critically damped step response: 0 at q = 0, and divided by its own end value so that it
// arrives at 1 when q = 1.
double CameraTransition::smoothProgress(double q)
{
    return (1.0 - std::exp(-6.64 * q) * (1.0 + 6.64 * q)) / kSmoothScale;
}

CameraTransition CameraTransition::smooth(double seconds)
{
    return {seconds, false, &CameraTransition::smoothProgress};
}

CameraTransition CameraTransition::instant()
{
    return {kFrameSeconds, true, [](double) { return 1.0; }};
}

CameraTransition CameraTransition::custom(double seconds, std::function<double(double)> curve)
{
    return {seconds, false, std::move(curve)};
}

} // namespace ostrel
