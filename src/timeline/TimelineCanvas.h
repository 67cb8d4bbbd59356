#pragma once
// The timeline's rows as one painted widget inside the horizontal scroll
// area: it is the visible width times the timeline's zoom wide, tracks the
// pointer over every row (clicks, drags and scrolls still reach the rows),
// and hands presses, drags, hovers, double clicks and context menus to the
// controller in row coordinates. Main thread only.

#include "timeline/TimelineRows.h"

#include <QWidget>

namespace ostrel {

class TimelineController;

class TimelineCanvas : public QWidget {
    Q_OBJECT

public:
    explicit TimelineCanvas(TimelineController* controller, QWidget* parent = nullptr);

    // Width of the rows: the widget less the padding on both sides.
    double rowWidth() const;
    // Content point → row and point within it; the row keeps a drag's
    // coordinates after the pointer leaves it.
    TimelineRow rowAt(QPointF point) const;
    QPointF inRow(TimelineRow row, QPointF point) const;
    // Content point of a row's point.
    QPointF toContent(TimelineRow row, QPointF inRow) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyCursor();

    TimelineController* controller_;
    TimelineRow pressedRow_ = TimelineRow::None;
};

} // namespace ostrel
