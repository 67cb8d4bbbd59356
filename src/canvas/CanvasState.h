#pragma once
// The transient editing state of one editor tab: selections, tools, drags,
// hover and the in-place edit. The document itself is the EditorModel; this
// is view state, and the one place the tab's selection, tool modes and
// inspector group live: the timeline's and the inspector's own copies follow
// it through TabStateSync. Main thread only.

#include <QObject>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include "editor/ItemSelection.h"
#include "settingspanel/PanelGroup.h"
#include "model/MaskRegion.h"

#include <optional>

namespace ostrel {

// The eight resize handles of a mask region, in drawing order.
enum class MaskHandle { TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };
inline constexpr MaskHandle allMaskHandles[] = {MaskHandle::TopLeft,     MaskHandle::Top,    MaskHandle::TopRight,
                                                MaskHandle::Right,       MaskHandle::BottomRight,
                                                MaskHandle::Bottom,      MaskHandle::BottomLeft, MaskHandle::Left};
QPointF maskHandlePoint(MaskHandle handle, const QRectF& rect);
Qt::CursorShape maskHandleCursor(MaskHandle handle);

class CanvasState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Tools (at most one placement tool is on).
    bool annotateMode = false;
    bool maskDrawMode = false;
    bool cutMode = false;
    bool dwellMode = false;

    ItemSelection selection;
    PanelGroup settingsGroup = PanelGroup::Frame;

    // Drags.
    std::optional<QUuid> draggedAnnotationID;
    bool annMoveEngaged = false;
    std::optional<QUuid> draggedMaskID;
    std::optional<QRectF> maskDraft;
    QSizeF maskGrabOffset{0, 0};
    std::optional<MaskRegion> maskResizeOriginal;
    std::optional<QSizeF> cameraGrab;

    // In-place text edit.
    std::optional<QUuid> editingAnnotationID;
    bool annEditFocused = false;

    // Hover.
    std::optional<MaskHandle> hoveredMaskHandle;
    bool hoveredMaskInterior = false;
    bool hoveredCameraBubble = false;
    std::optional<QUuid> hoveredAnnotationID;
    std::optional<QUuid> hoveredPreviewMaskID;

    // Sheets and the preset prompt.
    bool showExport = false;
    bool showCrop = false;
    bool showPresetPrompt = false;
    QString presetName;

    bool hasSelection() const { return !selection.isEmpty(); }
    void clearSelection() { selection = {}; }
    // The toolbar's two placement tools: turning one on turns the other off.
    void toggleAnnotate()
    {
        annotateMode = !annotateMode;
        maskDrawMode = false;
        touch();
    }
    void toggleMaskDraw()
    {
        maskDrawMode = !maskDrawMode;
        annotateMode = false;
        touch();
    }

    // Tells the views that something changed.
    void touch() { emit changed(); }

signals:
    void changed();
};

} // namespace ostrel
