/*
 * Stores the inspector's selections and derives from them which column to show. The setters do not
 * clear one another, so several selections can be set at once; column() settles that by its order
 * of tests. A caller that wants a single selection has to clear the others itself.
 */
#include "inspector/PanelSelection.h"

namespace ostrel {

PanelSelection::PanelSelection(QObject* parent)
    : QObject(parent)
{
}

void PanelSelection::setClipIDs(const QSet<QUuid>& ids)
{
    clipIDs_ = ids;
    emit changed();
}

void PanelSelection::setZoomSegmentID(std::optional<QUuid> id)
{
    zoomSegmentID_ = id;
    emit changed();
}

void PanelSelection::setDwellID(std::optional<QUuid> id)
{
    dwellID_ = id;
    emit changed();
}

void PanelSelection::setAnnotationID(std::optional<QUuid> id)
{
    annotationID_ = id;
    emit changed();
}

void PanelSelection::setMaskID(std::optional<QUuid> id)
{
    maskID_ = id;
    emit changed();
}

void PanelSelection::setGroup(PanelGroup group)
{
    const bool differs = group != group_;
    // The group is stored before either signal, so a slot that reads group() gets the new one.
    group_ = group;
    if (differs)
        emit groupChanged(group);
    emit changed();
}

void PanelSelection::clearItems()
{
    // Each call emits changed(), so listeners run five times and see partly cleared states in
    // between.
    setClipIDs({});
    setZoomSegmentID(std::nullopt);
    setAnnotationID(std::nullopt);
    setMaskID(std::nullopt);
    setDwellID(std::nullopt);
}

bool PanelSelection::hasItem() const
{
    return !clipIDs_.isEmpty() || zoomSegmentID_ || annotationID_ || maskID_ || dwellID_;
}

PanelColumn PanelSelection::column() const
{
    if (!clipIDs_.isEmpty())
        return PanelColumn::ClipEditor;
    if (zoomSegmentID_)
        return PanelColumn::ZoomSegmentEditor;
    // A pause wins over an annotation or mask that is also set.
    if (dwellID_)
        return PanelColumn::PauseEditor;
    if (annotationID_)
        return PanelColumn::AnnotationEditor;
    if (maskID_)
        return PanelColumn::MaskEditor;
    return PanelColumn::Group;
}

} // namespace ostrel
