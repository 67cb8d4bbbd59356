#include "model/MaskRegion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel {

double MaskRegion::activeAlpha(double t) const
{
    const double s = start.value_or(std::numeric_limits<double>::lowest());
    const double e = end.value_or(std::numeric_limits<double>::max());
    if (std::isnan(t) || t < s || t > e)
        return 0;
    // (t - s) overflows to infinity for an open start; min() then takes 1.
    const double fadeIn = std::min(1.0, (t - s) / fadeSeconds);
    const double fadeOut = std::min(1.0, (e - t) / fadeSeconds);
    return std::min(fadeIn, fadeOut);
}

} // namespace ostrel
