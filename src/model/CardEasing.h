#pragma once
// The easing of an intro, outro or camera effect. Custom takes its shape
// from an accompanying BezierCurve.

#include "model/BezierCurve.h"
#include "model/EnumText.h"

namespace ostrel {

enum class CardEasing { Linear, EaseIn, EaseOut, EaseInOut, QuintIn, QuintOut, QuintInOut, Spring, Custom };
template <>
struct EnumNames<CardEasing> {
    static constexpr std::array<std::string_view, 9> values{"linear",  "easeIn",   "easeOut",    "easeInOut", "quintIn",
                                                            "quintOut", "quintInOut", "spring", "custom"};
};

// The eased value of progress t (clamped to 0..1). The curve is read only
// by Custom. The result is not clamped: Spring overshoots to about 1.1.
// Allocation-free, any thread.
double apply(CardEasing easing, double t, const BezierCurve& bezier);

} // namespace ostrel
