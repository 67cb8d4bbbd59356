#pragma once
// When the preview averages sub-frame samples (motion blur) and at which
// times: only while the composer asks for it, the player runs, past the first
// half frame, and when the camera moves by more than one unit of motion in a
// 60th of a second. The four samples span the last 120th of a second ending
// at t itself.
#include <array>

namespace ostrel {

struct MotionBlurSampling {
    static constexpr double frameInterval = 1.0 / 60.0;
    static constexpr double span = 1.0 / 120.0;
    static bool applies(bool motionBlurOn, float playerRate, double t, double motionAmount);
    static std::array<double, 4> sampleTimes(double t);
};

} // namespace ostrel
