/*
 * Turns a slider's value into pixel positions and a pixel position back into a value. Both
 * directions share one travel, the usable width less the knob, so the knob's centre never leaves
 * the track while that is wide enough to hold it.
 */
#include "uikit/TrackSliderGeometry.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

double TrackSliderGeometry::usableWidth() const
{
    return std::max(1.0, std::isfinite(width) ? width : 1.0);
}

double TrackSliderGeometry::fraction() const
{
    // Written as a negation so that NaN bounds, which fail every comparison, count as an empty
    // range too.
    if (!(upper - lower > 0) || std::isnan(value))
        return 0;
    return (std::min(upper, std::max(lower, value)) - lower) / (upper - lower);
}

double TrackSliderGeometry::knobLeft() const
{
    return (usableWidth() - knobSize) * fraction();
}

double TrackSliderGeometry::knobCentre() const
{
    return knobLeft() + knobSize / 2;
}

double TrackSliderGeometry::fillStart() const
{
    return centered ? std::min(usableWidth() / 2, knobCentre()) : 0.0;
}

double TrackSliderGeometry::fillWidth() const
{
    // Width 112, centered, value 0.25 of 0 to 1: the knob's centre is at 31, so the fill starts
    // there and runs 25 to the middle at 56.
    return centered ? std::abs(knobCentre() - usableWidth() / 2) : knobCentre();
}

double TrackSliderGeometry::valueAt(double x, std::optional<double> step) const
{
    if (!(upper - lower > 0))
        return lower;
    const double travel = usableWidth() - knobSize;
    // A track no wider than the knob has no travel: its halves pick the ends.
    const double t = travel > 0 ? (x - knobSize / 2) / travel : (x < usableWidth() / 2 ? 0.0 : 1.0);
    const double clamped = t <= 0 ? 0.0 : (t > 1 ? 1.0 : t);
    double v = lower + (upper - lower) * clamped;
    if (step && *step > 0) {
        // Steps count from zero, not from the lower bound, so rounding can leave the range: with 0
        // to 10 and step 4, 10 rounds to 12 and is clamped back to 10.
        v = *step * std::round(v / *step);
        v = std::min(upper, std::max(lower, v));
    }
    return v;
}

} // namespace ostrel
