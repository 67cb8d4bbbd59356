/*
 * Evaluates an easing curve by searching for the parameter whose X matches the requested progress,
 * then taking Y there.
 */
#include "model/BezierCurve.h"

#include <cmath>

namespace ostrel {
namespace {

// The start point is 0, so its term drops out; the end point is 1, leaving t * t * t.
double cubic(double t, double first, double second)
{
    const double u = 1 - t;
    return 3 * u * u * t * first + 3 * u * t * t * second + t * t * t;
}

} // namespace

double BezierCurve::value(double x) const
{
    x = x <= 0 ? 0.0 : (x > 1 ? 1.0 : x);
    double t = x;
    double low = 0;
    double high = 1;
    for (int step = 0; step < 28; ++step) {
        const double at = cubic(t, x1, x2);
        if (std::fabs(at - x) < 0.0003)
            return cubic(t, y1, y2);
        if (at < x)
            low = t;
        else
            high = t;
        t = (low + high) / 2;
    }
    return cubic(t, y1, y2);
}

} // namespace ostrel
