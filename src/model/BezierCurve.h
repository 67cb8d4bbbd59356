#pragma once
// A cubic Bézier easing curve from (0, 0) to (1, 1) with inner control
// points (x1, y1) and (x2, y2); x is progress in time, y the eased value.
// Nothing constrains the fields: y outside 0..1 overshoots; x is expected in
// 0..1 (the evaluation assumes X grows with the curve parameter).
// Stored as {"x1", "y1", "x2", "y2"}, all four required numbers.

#include "model/FieldHasher.h"
#include "model/JsonFields.h"

namespace ostrel {

struct BezierCurve {
    double x1 = 0;
    double y1 = 0;
    double x2 = 1;
    double y2 = 1;

    // y of the curve at progress x (clamped to 0..1), found by bisection on
    // the curve parameter: at most 28 steps, stopping once X is within
    // 0.0003 of x. The result is not clamped. Allocation-free, any thread.
    double value(double x) const;

    bool operator==(const BezierCurve&) const = default;
    static BezierCurve fromJson(const JsonObject& object) { return decodeRecord<BezierCurve>(object); }

    // The stored fields in declaration order, each with its JSON key.
    template <class Self, class Visitor>
    static void fields(Self& curve, Visitor&& field)
    {
        field("x1", curve.x1);
        field("y1", curve.y1);
        field("x2", curve.x2);
        field("y2", curve.y2);
    }
};

} // namespace ostrel

OSTREL_STD_HASH(BezierCurve)
