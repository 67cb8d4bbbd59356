#pragma once
// The four numbers of a custom bezier easing as the editor's text field
// shows and reads them. Pure; any thread.

#include <QString>

#include <optional>

namespace ostrel {

// The inner control points of a cubic Bézier from (0, 0) to (1, 1): x is
// progress in time, y the eased value. The editor model has its own record
// of the same four numbers; the kit does not depend on it.
struct BezierHandles {
    double x1 = 0;
    double y1 = 0;
    double x2 = 1;
    double y2 = 1;

    bool operator==(const BezierHandles&) const = default;
};

// "x1, y1, x2, y2": whole numbers without decimals, others with two.
QString bezierText(const BezierHandles& curve);
// Splits at ",", skips pieces that are no finite number and accepts exactly
// four numbers, x values clamped to 0…1; nullopt otherwise.
std::optional<BezierHandles> parseBezierText(const QString& text);

} // namespace ostrel
