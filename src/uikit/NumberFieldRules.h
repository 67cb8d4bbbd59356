#pragma once
// The value logic of the slider row and the scrub field, apart from their
// painting: what the box shows, how typed text, arrow keys and scrubbing
// change the value. Pure functions of the configuration; any thread.

#include <QString>

#include <optional>

namespace ostrel {

enum class NumberFieldKind {
    SliderRow,  // shows value; typed text loses the suffix; arrows step by 1
    ScrubField, // shows value × scale; typed text loses "%"; arrows step by 1/scale
};

struct NumberFieldRules {
    NumberFieldKind kind = NumberFieldKind::SliderRow;
    double lower = 0;
    double upper = 1;
    double scale = 1; // display units per value unit; a zero scale reads as 1
    int decimals = 0;
    QString suffix;
    // Upper bound for typed and stepped values: value units for the slider
    // row, display units for the scrub field.
    std::optional<double> typedMax;
    bool showsSign = false; // "+" before non-negative numbers (scrub field)

    // The number text without the suffix.
    QString display(double value) const;
    // The value typed text commits to, or nullopt when it is no number.
    std::optional<double> committed(const QString& text) const;
    // One arrow-key step up (direction 1) or down (-1), ten with Shift.
    double stepped(double value, int direction, bool shift) const;
    // The value after a horizontal drag of dx points from startValue: 180
    // points sweep the range.
    double scrubbed(double startValue, double dx) const;

    double effectiveScale() const;
    // The bound of typed and stepped values, in value units.
    double typedUpper() const;
    double clampTyped(double value) const;

    bool operator==(const NumberFieldRules&) const = default;
};

} // namespace ostrel
