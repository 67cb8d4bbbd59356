#pragma once
// The gradient angle as the Angle slider shows it: any stored angle folded
// into -180 … 180 degrees (270 shows -90, 540 shows 180). The stored value
// itself is never folded; only a write from the slider replaces it.

namespace ostrel {

double foldedGradientAngle(double degrees);

} // namespace ostrel
