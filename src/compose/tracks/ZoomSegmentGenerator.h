#pragma once
// Turns a recording's pointer activity into automatic zoom segments: the
// camera moves in where the user clicked and where the pointer came to rest
// after travelling, and stays out elsewhere. The same dwell detection gives
// the rest points that the camera track uses as focus targets.
//
// Stateless pure functions of an immutable track; any thread may call them.
// No failure: a track without clicks and without dwells that were arrived at
// yields nothing.

#include "model/ZoomSegment.h"

#include <vector>

namespace ostrel {

class CursorTrack;

namespace ZoomSegmentGenerator {

// A place and time where the pointer rested or clicked, in the track's
// fractions of the captured area.
struct RestPoint {
    double t = 0;
    double x = 0;
    double y = 0;
    bool operator==(const RestPoint&) const = default;
};

// A candidate time range in seconds of the recording.
struct TimeWindow {
    double start = 0;
    double end = 0;
    bool operator==(const TimeWindow&) const = default;
};

// The automatic zoom segments, ordered by start: each has a fresh random id,
// its start and end, and every optional field absent, so that the editor's
// defaults apply.
std::vector<ZoomSegment> generate(const CursorTrack& track);

// The time ranges of the automatic segments, ordered by start, each at least
// a second long and more than a second apart.
std::vector<TimeWindow> segmentWindows(const CursorTrack& track);

// Every dwell (arrived at or not) and every click, ordered by time; at equal
// times dwells come before clicks.
std::vector<RestPoint> restPoints(const CursorTrack& track);

} // namespace ZoomSegmentGenerator
} // namespace ostrel
