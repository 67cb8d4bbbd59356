#pragma once
// One overlay window over one screen: frameless, above everything, covering
// the screen and taking the keyboard for Return and Escape. In area mode the
// user draws, moves and resizes an area with grips, under the model's aspect
// lock; in window mode it follows and picks the window under the pointer; in
// display mode the whole screen is the item. The screen is dimmed with the
// pick cut out; without a compositing manager a picture of the screen taken
// as the overlay opened, without our own windows, is painted under the
// dimming so the screen stays visible. In recording mode the window ignores input and, without
// compositing, shows only a frame around the recorded area so the live screen
// stays in view. It lays itself out and draws in the screen's points; windows
// come in, and picks and readouts go out, in the display's pixels.
//
// Main thread only.

#include "captureflow/DisplayPixels.h"
#include "captureflow/FlowPorts.h"
#include "captureflow/SelectionGeometry.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScreen;

namespace ostrel {

class CaptureSelectionController;
class SelectionModel;

class SelectionView : public QWidget {
    Q_OBJECT
public:
    struct Item {
        uint32_t id = 0;
        QRectF rect;     // screen-local points
        QString title;
        int32_t pid = 0;
        QRect global;    // root pixels, as listed
    };

    SelectionView(QScreen* screen, const DisplayPixels& display, SelectionMode mode,
                  const std::vector<PickableWindow>& windows, SelectionModel& model,
                  CaptureSelectionController& controller, bool composited);

    uint32_t displayID() const { return display_.displayID; }
    // Area mode: the area as the recorder takes it, in the display's pixels;
    // none without an area of at least the minimum size.
    std::optional<CaptureTarget> regionTarget() const;
    SelectionMode mode() const { return mode_; }
    const std::optional<QRectF>& selectionRect() const { return selection_; }
    const std::vector<Item>& items() const { return items_; }
    bool isRecordingMode() const { return recordingMode_; }
    // Window mode: the window under the pointer.
    std::optional<uint32_t> hoveredWindow() const
    {
        if (mode_ != SelectionMode::Window || !hovered_ || *hovered_ >= items_.size())
            return std::nullopt;
        return items_[*hovered_].id;
    }
    QSizeF boundsSize() const { return QSizeF(width(), height()); }
    // Where the size readout and the start button of an item are drawn and
    // looked for: inside the part of the window that is seen.
    selection::HoverLayout hoverLayoutOf(const Item& item) const;
    // Area mode: the size label's pill of the area, null without one.
    QRectF labelRect() const;

    bool restoreSelection(const QRectF& rect);
    void setDefaultSelection();
    void clearSelection();
    void applyAspect(AspectRatio aspect);
    void setField(selection::RectField field, double pixels);
    void setSelection(const QRectF& rect);
    void enterRecordingMode();
    // Window and display modes: nothing is hovered here any more (the
    // pointer went to another screen).
    void clearHover();
    void setPanel(QWidget* panel);
    // Window mode: the hovered window can take another size (cached per window).
    bool resizableHover() const { return resizableHover_; }
    // Resizes the window of an item and follows it to its new size.
    void applyResize(uint32_t windowID, QSize size);
    // Who answers whether a window can be resized; tests put their own here.
    std::function<bool(uint32_t windowID)> canResize;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    enum class Drag { None, Create, Active };
    void publish();
    void layoutPanel();
    void updateHover(QPointF p);
    void openResizeMenu(const Item& item, QPoint at);
    void resizeCustom(uint32_t windowID);
    bool onReadout(const Item& item, QPointF p) const;
    std::optional<double> lockRatio() const;
    QString sizeText(const Item& item) const;
    QRectF anchorOf(const Item& item) const;
    QString labelText(const QRectF& area) const;
    Qt::CursorShape cursorFor(const std::optional<selection::Grip>& grip) const;

    DisplayPixels display_;
    SelectionMode mode_;
    SelectionModel& model_;
    CaptureSelectionController& controller_;
    bool composited_;
    QPixmap backdrop_;
    std::vector<Item> items_;
    // Per item, the rectangle its readout and button are centred on, found
    // once it is first hovered (windows in front may hide its centre).
    mutable std::vector<std::optional<QRectF>> anchors_;
    std::optional<QRectF> selection_;
    std::optional<QRectF> preCreateSelection_;
    bool recordingMode_ = false;
    Drag drag_ = Drag::None;
    selection::Grip grip_;
    QPointF dragAnchor_;
    QRectF dragStart_;
    QPointF moveOffset_;
    bool didDragCreate_ = false;
    std::optional<std::size_t> hovered_;
    bool hoveredButton_ = false;
    bool resizableHover_ = false;
    bool hoveredResize_ = false;
    QPointer<QWidget> panel_;
};

} // namespace ostrel
