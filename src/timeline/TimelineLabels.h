#pragma once
// The short texts of the timeline: ruler ticks, clip lengths, zoom levels and
// the trim chip. Every function gives some text for any number, non-finite
// or huge included.

#include <QString>

#include <optional>

namespace ostrel {

class TimelineLabels {
public:
    TimelineLabels() = delete;

    // "2.5s", "3s" under a minute (tenths first), "1:00" from a minute on.
    static QString ruler(double seconds);
    // The same with up to `decimals` places where the value has a fraction
    // there (trailing zeros dropped), tenths at least under a minute:
    // ruler(0.25, 2) "0.25s", ruler(60.5, 1) "1:00.5".
    static QString ruler(double seconds, int decimals);
    // The places ruler labels `step` seconds apart need to read apart: none
    // for a second or more, one for tenths, two for hundredths...
    static int rulerDecimals(double step);
    // Most places a ruler label has.
    static constexpr int maxRulerDecimals = 6;
    // Output length of a clip: "12.3s", "4s", "1:01"; "0:00" when not finite.
    static QString clipLength(double seconds);
    // "1.8x", "2x".
    static QString zoomLevel(double level);
    // Signed tenths: "+1.2s", "-0.4s".
    static QString trimDifference(double seconds);
    // Rounds half away from zero to a whole number, held within what a
    // 64-bit integer holds; NaN gives 0.
    static long long roundedWhole(double value);
};

} // namespace ostrel
