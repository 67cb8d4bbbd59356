/*
 * Brings any angle into -180 to 180 by whole turns; non-finite input gives 0.
 */
#include "settingspanel/GradientAngle.h"

#include <cmath>

namespace ostrel {

double foldedGradientAngle(double degrees)
{
    if (!std::isfinite(degrees))
        return 0;
    // The remainder keeps its sign: -270 stays -270 here and becomes 90 below.
    double r = std::fmod(degrees, 360.0);
    if (r > 180)
        r -= 360;
    else if (r < -180)
        r += 360;
    return r;
}

} // namespace ostrel
