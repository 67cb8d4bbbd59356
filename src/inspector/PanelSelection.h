#pragma once
// What the inspector shows, as the editor view owns it: the selected clips,
// zoom segment, pause, annotation and mask, and the current look group. The
// editor view creates one per tab and hands it to the panel; both write it.
// Every setter emits changed() (and groupChanged() for a new group), also
// when the value is set again. Main thread only.

#include "inspector/PanelGroup.h"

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

    const QSet<QUuid>& clipIDs() const { return clipIDs_; }
    std::optional<QUuid> zoomSegmentID() const { return zoomSegmentID_; }
    std::optional<QUuid> dwellID() const { return dwellID_; }
    std::optional<QUuid> annotationID() const { return annotationID_; }
    std::optional<QUuid> maskID() const { return maskID_; }
    PanelGroup group() const { return group_; }

    void setClipIDs(const QSet<QUuid>& ids);
    void setZoomSegmentID(std::optional<QUuid> id);
    void setDwellID(std::optional<QUuid> id);
    void setAnnotationID(std::optional<QUuid> id);
    void setMaskID(std::optional<QUuid> id);
    void setGroup(PanelGroup group);

    // Clears the five selections in the order clips, zoom segment,
    // annotation, mask, pause; the group stays.
    void clearItems();
    bool hasItem() const;
    // Only whether a selection is set counts, not whether its item exists.
    PanelColumn column() const;

signals:
    void changed();
    void groupChanged(PanelGroup group);

private:
    QSet<QUuid> clipIDs_;
    std::optional<QUuid> zoomSegmentID_;
    std::optional<QUuid> dwellID_;
    std::optional<QUuid> annotationID_;
    std::optional<QUuid> maskID_;
    PanelGroup group_ = PanelGroup::Frame;
};

} // namespace ostrel
