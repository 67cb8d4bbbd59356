#pragma once
// The selection of an editor tab's items: clips, a zoom segment, an
// annotation, a mask region and a pause. The tab keeps one such value, and
// the timeline, the canvas and the inspector each show it.
//
// Which selections a press keeps is written here once:
//  - a press on an item on the timeline (or on a mask region on the canvas,
//    or drawing a new region) selects it and clears the other kinds, except
//    that a selected pause stays unless a pause is pressed;
//  - a press on an annotation chip on the canvas, or a chip placed there,
//    clears only the zoom segment and the clips (a selected region and
//    pause stay);
//  - a press on the zoom lane's background or a drag on the ruler clears the
//    zoom segment and the clips;
//  - a press on the empty annotation or mask lane clears all but the pause;
//  - a zoom segment added on the lane is selected, and the clips cleared.

#include <QSet>
#include <QUuid>

#include <optional>

namespace ostrel {

struct ItemSelection {
    QSet<QUuid> clipIDs;
    std::optional<QUuid> zoomSegmentID;
    std::optional<QUuid> annotationID;
    std::optional<QUuid> maskID;
    std::optional<QUuid> dwellID;

    bool operator==(const ItemSelection&) const = default;

    bool isEmpty() const { return clipIDs.isEmpty() && !zoomSegmentID && !annotationID && !maskID && !dwellID; }

    // Presses on an item of one kind.
    ItemSelection pressedClips(const QSet<QUuid>& ids) const;
    ItemSelection pressedZoomSegment(const QUuid& id) const;
    ItemSelection pressedAnnotation(const QUuid& id) const;
    ItemSelection pressedMask(const QUuid& id) const;
    ItemSelection pressedDwell(const QUuid& id) const;
    ItemSelection pressedAnnotationOnCanvas(const QUuid& id) const;
    ItemSelection addedZoomSegment(const QUuid& id) const;

    // Presses away from any item.
    ItemSelection pressedZoomBackground() const;
    ItemSelection pressedEmptyLane() const;
};

} // namespace ostrel
