/*
 * Holds the item selections and the look group, and derives from them which editor the column
 * should show. Setters store first and then emit, so a slot that reads the object back sees the
 * new value. Setting one kind of item leaves the others as they are, and column() settles which of
 * them wins.
 */
#include "settingspanel/PanelSelection.h"

namespace ostrel {

PanelSelection::PanelSelection(QObject* parent)
    : QObject(parent)
{
}

void PanelSelection::setItems(const ItemSelection& items)
{
    items_ = items;
    emit changed();
}

void PanelSelection::setClipIDs(const QSet<QUuid>& ids)
{
    items_.clipIDs = ids;
    emit changed();
}

void PanelSelection::setZoomSegmentID(std::optional<QUuid> id)
{
    items_.zoomSegmentID = id;
    emit changed();
}

void PanelSelection::setDwellID(std::optional<QUuid> id)
{
    items_.dwellID = id;
    emit changed();
}

void PanelSelection::setAnnotationID(std::optional<QUuid> id)
{
    items_.annotationID = id;
    emit changed();
}

void PanelSelection::setMaskID(std::optional<QUuid> id)
{
    items_.maskID = id;
    emit changed();
}

void PanelSelection::setGroup(PanelGroup group)
{
    const bool differs = group != group_;
    group_ = group;
    // groupChanged() goes out before changed(): the panel clears its Tab order on the first and
    // rebuilds its column on the second.
    if (differs)
        emit groupChanged(group);
    emit changed();
}

void PanelSelection::clearItems()
{
    setItems({});
}

bool PanelSelection::hasItem() const
{
    return !items_.isEmpty();
}

PanelColumn PanelSelection::column() const
{
    // The order of these tests is the priority: with both a clip and a mask selected, the clip
    // editor shows.
    if (!items_.clipIDs.isEmpty())
        return PanelColumn::ClipEditor;
    if (items_.zoomSegmentID)
        return PanelColumn::ZoomSegmentEditor;
    if (items_.dwellID)
        return PanelColumn::PauseEditor;
    if (items_.annotationID)
        return PanelColumn::AnnotationEditor;
    if (items_.maskID)
        return PanelColumn::MaskEditor;
    return PanelColumn::Group;
}

} // namespace ostrel

#include "moc_PanelSelection.cpp"
