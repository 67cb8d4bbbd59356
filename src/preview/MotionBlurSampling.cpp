/*
 * Gates motion blur and spaces its sample times evenly.
 */
#include "preview/MotionBlurSampling.h"

namespace ostrel {

bool MotionBlurSampling::applies(bool motionBlurOn, float playerRate, double t, double motionAmount)
{
    return motionBlurOn && playerRate != 0 && t > span && motionAmount > 1;
}

std::array<double, 4> MotionBlurSampling::sampleTimes(double t)
{
    std::array<double, 4> times{};
    // Steps are span / 4, giving t - 1/160, t - 1/240, t - 1/480, then t itself, free of rounding.
    for (int k = 1; k <= 4; ++k)
        times[k - 1] = k == 4 ? t : t - span + k * span * 0.25;
    return times;
}

} // namespace ostrel
