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
