#pragma once
// The Hermite ease s² (3 − 2s) of a value clamped to 0…1, used by the frame
// composer's fades and weights.

#include <algorithm>

namespace ostrel {

inline double smoothstep(double value)
{
    const double s = std::clamp(value, 0.0, 1.0);
    return s * s * (3 - 2 * s);
}

} // namespace ostrel
