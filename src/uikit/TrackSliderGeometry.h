#pragma once
// Where the track slider draws its fill and knob and which value a press at
// a horizontal position sets. Pure; any thread. Widths at or below the
// knob's 12 px, empty ranges and NaN values never divide by zero.

#include <optional>

namespace ostrel {

struct TrackSliderGeometry {
    static constexpr double knobSize = 12;

    double width = 0; // the width offered; at least 1 is used
    double lower = 0;
    double upper = 1;
    double value = 0;
    bool centered = false;

    double usableWidth() const;
    // 0 at the lower bound, 1 at the upper; 0 for an empty range or NaN.
    double fraction() const;
    double knobLeft() const;
    double knobCentre() const;
    // The accent fill: from the start (or the middle, when centered) to the
    // knob's centre.
    double fillStart() const;
    double fillWidth() const;

    // The value a press or drag at x sets: x is read as the knob's centre,
    // clamped to the range and snapped to a positive step (halves away from
    // zero). An empty range always gives the lower bound.
    double valueAt(double x, std::optional<double> step) const;
};

} // namespace ostrel
