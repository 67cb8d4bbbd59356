#include "editor/ItemSelection.h"

namespace ostrel {

namespace {

// An item pressed on the timeline: nothing of another kind stays selected
// but a pause.
ItemSelection onlyWithPause(const ItemSelection& selection)
{
    ItemSelection kept;
    kept.dwellID = selection.dwellID;
    return kept;
}

} // namespace

ItemSelection ItemSelection::pressedClips(const QSet<QUuid>& ids) const
{
    ItemSelection next = onlyWithPause(*this);
    next.clipIDs = ids;
    return next;
}

ItemSelection ItemSelection::pressedZoomSegment(const QUuid& id) const
{
    ItemSelection next = onlyWithPause(*this);
    next.zoomSegmentID = id;
    return next;
}

ItemSelection ItemSelection::pressedAnnotation(const QUuid& id) const
{
    ItemSelection next = onlyWithPause(*this);
    next.annotationID = id;
    return next;
}

ItemSelection ItemSelection::pressedMask(const QUuid& id) const
{
    ItemSelection next = onlyWithPause(*this);
    next.maskID = id;
    return next;
}

ItemSelection ItemSelection::pressedDwell(const QUuid& id) const
{
    ItemSelection next;
    next.dwellID = id;
    return next;
}

ItemSelection ItemSelection::pressedAnnotationOnCanvas(const QUuid& id) const
{
    ItemSelection next = pressedZoomBackground();
    next.annotationID = id;
    return next;
}

ItemSelection ItemSelection::addedZoomSegment(const QUuid& id) const
{
    ItemSelection next = *this;
    next.clipIDs.clear();
    next.zoomSegmentID = id;
    return next;
}

ItemSelection ItemSelection::pressedZoomBackground() const
{
    ItemSelection next = *this;
    next.clipIDs.clear();
    next.zoomSegmentID.reset();
    return next;
}

ItemSelection ItemSelection::pressedEmptyLane() const
{
    return onlyWithPause(*this);
}

} // namespace ostrel
