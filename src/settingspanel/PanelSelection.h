#pragma once
// What the inspector shows, as the editor view owns it: the selected clips,
// zoom segment, pause, annotation and mask, and the current look group. The
// editor view creates one per tab and hands it to the panel; both write it.
// Every setter emits changed() (and groupChanged() for a new group), also
// when the value is set again. Main thread only.

#include "editor/ItemSelection.h"
#include "settingspanel/PanelGroup.h"

#include <QObject>
#include <QSet>
#include <QUuid>

#include <optional>

namespace ostrel {

// What the panel's column holds, by the first rule that applies.
enum class PanelColumn { ClipEditor, ZoomSegmentEditor, PauseEditor, AnnotationEditor, MaskEditor, Group };

class PanelSelection : public QObject {
    Q_OBJECT
public:
    explicit PanelSelection(QObject* parent = nullptr);

    const ItemSelection& items() const { return items_; }
    const QSet<QUuid>& clipIDs() const { return items_.clipIDs; }
    std::optional<QUuid> zoomSegmentID() const { return items_.zoomSegmentID; }
    std::optional<QUuid> dwellID() const { return items_.dwellID; }
    std::optional<QUuid> annotationID() const { return items_.annotationID; }
    std::optional<QUuid> maskID() const { return items_.maskID; }
    PanelGroup group() const { return group_; }

    void setItems(const ItemSelection& items);
    void setClipIDs(const QSet<QUuid>& ids);
    void setZoomSegmentID(std::optional<QUuid> id);
    void setDwellID(std::optional<QUuid> id);
    void setAnnotationID(std::optional<QUuid> id);
    void setMaskID(std::optional<QUuid> id);
    void setGroup(PanelGroup group);

    // Clears the five selections; the group stays.
    void clearItems();
    bool hasItem() const;
    // Only whether a selection is set counts, not whether its item exists.
    PanelColumn column() const;

signals:
    void changed();
    void groupChanged(PanelGroup group);

private:
    ItemSelection items_;
    PanelGroup group_ = PanelGroup::Frame;
};

} // namespace ostrel
