#pragma once
// The zoom lane keeps its segments apart: adding fits a segment into the
// free room around a time, moving and resizing stop at the neighbours, and
// a dropped duplicate is fitted into the gap under its centre or discarded.
// Segments made or resized here are at least 0.4 s long.

#include "model/ZoomSegment.h"
#include "timeline/TimelineDrags.h"

#include <QUuid>

#include <optional>
#include <vector>

namespace ostrel {

class ZoomLaneEdits {
public:
    ZoomLaneEdits() = delete;

    static constexpr double minimumSeconds = 0.4;

    // A segment of up to 2 s centred on t, shortened at 0, `duration` and the
    // neighbours; none when t lies in a segment or the room is under 0.4 s.
    // The list is sorted by start afterwards.
    static std::optional<QUuid> add(std::vector<ZoomSegment>& segments, double t, double duration, double level,
                                    ZoomSegment::Mode mode);

    // One step of a block drag, `delta` source seconds from the press.
    static bool applyDrag(std::vector<ZoomSegment>& segments, const ZoomDrag& drag, double delta, double duration);

    // Fits the dropped copy into the gap at its centre, or removes it (and
    // clears `selected` when it named the copy).
    static void resolveDroppedCopy(std::vector<ZoomSegment>& segments, const QUuid& id, double duration,
                                   std::optional<QUuid>& selected);

    static bool remove(std::vector<ZoomSegment>& segments, const QUuid& id, std::optional<QUuid>& selected);
    static void sortByStart(std::vector<ZoomSegment>& segments);
};

} // namespace ostrel
