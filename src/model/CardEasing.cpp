/*
 * Shapes progress for card animations: t is clamped first, then one formula per easing is applied,
 * with Custom handed to the Bézier curve.
 */
#include "model/CardEasing.h"

#include <cmath>

namespace ostrel {

double apply(CardEasing easing, double t, const BezierCurve& bezier)
{
    t = t <= 0 ? 0.0 : (t > 1 ? 1.0 : t);
    switch (easing) {
    case CardEasing::Linear: return t;
    case CardEasing::EaseIn: return t * t;
    case CardEasing::EaseOut: return 1 - (1 - t) * (1 - t);
    case CardEasing::EaseInOut: return t * t * (3 - 2 * t);
    case CardEasing::QuintIn: return std::pow(t, 5);
    case CardEasing::QuintOut: return 1 - std::pow(1 - t, 5);
    // The halves meet at t = 0.5, where both give 0.5.
    case CardEasing::QuintInOut: return t < 0.5 ? 16 * std::pow(t, 5) : 1 - 0.5 * std::pow(2 - 2 * t, 5);
    case CardEasing::Spring: {
        // Starts at 0 and ends at 1; t = 0.5 already gives about 1.09.
        const double u = t - 1;
        return 1 + 2.70158 * u * u * u + 1.70158 * u * u;
    }
    case CardEasing::Custom: return bezier.value(t);
    }
    return t;
}

} // namespace ostrel
