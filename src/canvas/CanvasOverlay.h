#pragma once
// The transparent layer over the fitted preview: draws the editing aids (the
// mask being drawn, the selected mask with its move area and handles, hover
// outlines, the in-place text field) and turns the pointer into the canvas,
// mask-move and mask-resize gestures. All its positions are canvas points.
// Main thread only.

#include "canvas/CanvasEditing.h"

#include <QWidget>

#include <optional>

class QLineEdit;

namespace ostrel {

class CanvasOverlay : public QWidget {
    Q_OBJECT
public:
    CanvasOverlay(CanvasEditing& editing, CanvasState& state, EditorModel& editor, QWidget* parent = nullptr);

    QSizeF viewSize() const { return QSizeF(size()); }
    // The in-place field, while an annotation's text is edited.
    QLineEdit* textField() const { return field_; }
    // Follows the model, the playhead and the state.
    void refresh();
    // Whether a press at this point (overlay coordinates) takes the selected
    // mask by a handle or by its move area: such a press edits the
    // selection, so nothing may clear it first.
    bool grabsSelectedMask(QPointF point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Gesture { None, Canvas, MaskMove, MaskResize };
    // What of the selected mask lies under a point: a handle, or (none) the
    // move area.
    struct MaskGrip {
        std::optional<MaskHandle> handle;
    };
    std::optional<MaskGrip> maskGripAt(QPointF point) const;
    void press(QMouseEvent* event, int clickCount);
    CanvasEditing::Drag dragTo(QPointF location, Qt::KeyboardModifiers modifiers) const;
    void updateHover(QPointF point);
    void placeField();
    // Whether the state asks for anything to be drawn.
    bool showsAids() const;

    CanvasEditing& editing_;
    CanvasState& state_;
    EditorModel& editor_;
    QLineEdit* field_;

    Gesture gesture_ = Gesture::None;
    QPointF start_;
    int clickCount_ = 1;
    std::optional<QUuid> gestureMask_;
    MaskHandle gestureHandle_ = MaskHandle::TopLeft;
    bool paintedAids_ = false; // the last paint drew something
};

} // namespace ostrel
