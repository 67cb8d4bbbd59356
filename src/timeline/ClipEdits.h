#pragma once
// The clip track's edits as operations on the clip and zoom-segment lists:
// split, merge, and cutting zoom segments back when a trim removes source
// time. Each either changes the list as described or leaves it untouched.

#include "model/Clip.h"
#include "model/ZoomSegment.h"

#include <QSet>
#include <QUuid>

#include <optional>
#include <vector>

namespace ostrel {

class ClipEdits {
public:
    ClipEdits() = delete;

    // Shortens or removes the segments lying in the source range from … to;
    // a segment that straddles the range keeps its larger part (the left one
    // on a tie), and one left shorter than 0.05 s goes. Returns whether the
    // list changed; `selected` is cleared when its segment was removed.
    static bool clampZoomSegments(std::vector<ZoomSegment>& segments, double from, double to,
                                  std::optional<QUuid>& selected);

    // Splits the first clip with start + 0.1 < t < end − 0.1; the right part
    // is a new clip at normal speed. False when no clip qualifies.
    static bool split(std::vector<Clip>& clips, double t);

    // At least two selected clips, adjacent in the list.
    static bool canMerge(const std::vector<Clip>& clips, const QSet<QUuid>& selected);
    // One new clip from the first selected clip's start to the last one's
    // end, at normal speed; its id, or none when the selection cannot merge.
    static std::optional<QUuid> merge(std::vector<Clip>& clips, const QSet<QUuid>& selected);
};

} // namespace ostrel
