#pragma once
// The frameless window that hosts the capture bar: above other windows and on
// every workspace, sized to the bar, kept horizontally centred 8 points above
// the bottom of the primary screen's available area until the user drags it;
// from then on a size change keeps the centre and the bottom edge where the
// user left them. Showing it after it was hidden plays a short rise-and-fade
// entrance, which never counts as the user moving it. Shown without
// activation it does not take the keyboard from the window being recorded.
//
// Main thread only.

#include "captureflow/FlowPorts.h"

#include <functional>
#include <optional>

#include <QPointer>
#include <QRegion>
#include <QWidget>

class QVariantAnimation;

namespace ostrel {

class TranslucencyFallback;

class FloatingPanel : public QWidget, public CaptureBarHost {
    Q_OBJECT
public:
    explicit FloatingPanel(QWidget* content);

    void show(bool activate) override;
    void hide() override;
    bool isShown() const override { return isVisible(); }

    bool userPositioned() const { return userPositioned_; }
    bool isEntering() const { return entering_; }
    // Where the panel goes for a new size: the rules above.
    QRect frameFor(QSize size) const;
    // Follows the content's size.
    void fitContent();
    void animateEntrance();
    // Without a compositing manager nothing shows through the clear margins
    // around the content: the window is cut to this shape instead, and is
    // opaque inside it (switching while shown as one comes or goes).
    std::function<QRegion()> shape;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The frame without the entrance's offset.
    QRect restingGeometry() const;
    // Centred 8 points above the bottom of the primary screen's available area.
    std::optional<QRect> placedFrame(QSize size) const;
    void endEntrance();

    QPointer<QWidget> content_;
    QPointer<QVariantAnimation> entrance_;
    int entranceOffset_ = 0;  // below the resting place, during the entrance
    QRect resting_;           // where it rests, during the entrance
    bool userPositioned_ = false;
    // Where the user left it: the centre (doubled, exact for odd widths) and
    // the bottom edge; kept apart so that resizes never drift by a rounding.
    int userCentre2_ = 0;
    int userBottom_ = 0;
    bool entering_ = false;
    TranslucencyFallback* translucency_;
    bool fitting_ = false;
    bool refitQueued_ = false;
    std::optional<QPoint> dragOffset_;
};

} // namespace ostrel
