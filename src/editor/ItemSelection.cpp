/*
 * Works out the selection that follows a press and returns it as a new value; the current one is
 * left as it was. Some methods start from an empty selection and carry over at most the pause,
 * others copy the current one and clear parts of it.
 */
#include "editor/ItemSelection.h"

namespace ostrel {

namespace {

// An item pressed on the timeline: it alone is selected, beside a pause
// that was.
template <class T>
ItemSelection onlyBesidePause(const ItemSelection& selection, T ItemSelection::*field, const T& value)
{
    ItemSelection next;
    next.dwellID = selection.dwellID;
    next.*field = value;
    return next;
}

} // namespace

ItemSelection ItemSelection::pressedClips(const QSet<QUuid>& ids) const
{
    return onlyBesidePause(*this, &ItemSelection::clipIDs, ids);
}

ItemSelection ItemSelection::pressedZoomSegment(const QUuid& id) const
{
    // Wrapped in std::optional so that T is deduced alike from the member pointer and from the
    // value; a bare QUuid would not match.
    return onlyBesidePause(*this, &ItemSelection::zoomSegmentID, std::optional(id));
}

ItemSelection ItemSelection::pressedAnnotation(const QUuid& id) const
{
    return onlyBesidePause(*this, &ItemSelection::annotationID, std::optional(id));
}

ItemSelection ItemSelection::pressedMask(const QUuid& id) const
{
    return onlyBesidePause(*this, &ItemSelection::maskID, std::optional(id));
}

ItemSelection ItemSelection::pressedDwell(const QUuid& id) const
{
    // Starts empty without the helper, since the pause itself is replaced here.
    ItemSelection next;
    next.dwellID = id;
    return next;
}

ItemSelection ItemSelection::pressedAnnotationOnCanvas(const QUuid& id) const
{
    // Keeps maskID and dwellID, and replaces an annotation selected earlier.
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
    // Writing an empty set leaves nothing but the pause.
    return onlyBesidePause(*this, &ItemSelection::clipIDs, QSet<QUuid>{});
}

} // namespace ostrel
