/*
 * Turns Qt's widget events into row coordinates and passes them to the controller, which holds the
 * gesture, the selection logic and the cursor shape. The canvas itself remembers only which row
 * was pressed, and measures a drag in that row until the release. After each pointer event handled
 * here the controller's cursor is copied to the widget. Painting shifts the origin by the side
 * padding, so the painter works in the same x coordinates as the hits.
 */
#include "timeline/TimelineCanvas.h"

#include "timeline/TimelineController.h"
#include "timeline/TimelinePainter.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace ostrel {

TimelineCanvas::TimelineCanvas(TimelineController* controller, QWidget* parent)
    : QWidget(parent)
    , controller_(controller)
{
    // Without tracking, Qt sends moves only while a button is held and hovering would not work.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

// The floor of 1 keeps a widget narrower than its padding from giving a zero or negative width.
double TimelineCanvas::rowWidth() const { return std::max(1.0, width() - 2 * TimelineRows::sidePadding); }

TimelineRow TimelineCanvas::rowAt(QPointF point) const { return controller_->rows().rowAt(point.y()); }

QPointF TimelineCanvas::inRow(TimelineRow row, QPointF point) const
{
    return {point.x() - TimelineRows::sidePadding, point.y() - controller_->rows().top(row)};
}

QPointF TimelineCanvas::toContent(TimelineRow row, QPointF inRow) const
{
    return {inRow.x() + TimelineRows::sidePadding, inRow.y() + controller_->rows().top(row)};
}

QSize TimelineCanvas::sizeHint() const { return {600, int(controller_->rows().contentHeight()) + 2}; }

void TimelineCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.translate(TimelineRows::sidePadding, 0);
    // The painter moved right by the padding, so the exposed area moves left by it to stay in the
    // painter's coordinates.
    const QRectF exposed = QRectF(event->rect()).translated(-TimelineRows::sidePadding, 0);
    TimelinePainter(*controller_, rowWidth()).paint(painter, exposed);
}

void TimelineCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressedRow_ = rowAt(event->position());
    controller_->press(pressedRow_, inRow(pressedRow_, event->position()), rowWidth(), event->modifiers());
    applyCursor();
}

void TimelineCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons().testFlag(Qt::LeftButton) && controller_->dragging()) {
        // Uses the pressed row, not the one under the pointer, so the coordinates do not jump when
        // the pointer crosses into another row.
        controller_->move(inRow(pressedRow_, event->position()), rowWidth());
    } else {
        const TimelineRow row = rowAt(event->position());
        controller_->hover(row, inRow(row, event->position()), rowWidth());
    }
    applyCursor();
}

void TimelineCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    controller_->release(inRow(pressedRow_, event->position()), rowWidth());
    // Cleared only now, because the release above still needs the pressed row for its coordinates.
    pressedRow_ = TimelineRow::None;
    applyCursor();
}

void TimelineCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    // Qt sends this event in place of the second press, so the row is recorded here too for the
    // moves and the release that follow.
    pressedRow_ = rowAt(event->position());
    controller_->doubleClick(pressedRow_, inRow(pressedRow_, event->position()), rowWidth(), event->modifiers());
    applyCursor();
}

void TimelineCanvas::leaveEvent(QEvent* event)
{
    controller_->leave();
    applyCursor();
    QWidget::leaveEvent(event);
}

void TimelineCanvas::contextMenuEvent(QContextMenuEvent* event)
{
    const TimelineRow row = rowAt(event->pos());
    using Kind = TimelineController::MenuTarget::Kind;
    const TimelineController::MenuTarget target = controller_->menuTarget(row, inRow(row, event->pos()), rowWidth());
    if (target.kind == Kind::None)
        return;
    QMenu menu(this);
    // The actions copy the id, so a deletion names the item that was hit even if the lists change
    // while the menu is open.
    const QUuid id = target.id;
    switch (target.kind) {
    case Kind::Clip: {
        QAction* merge = menu.addAction(tr("Merge clips"), controller_, &TimelineController::mergeSelectedClips);
        merge->setEnabled(controller_->canMergeSelection());
        break;
    }
    case Kind::Dwell:
        menu.addAction(tr("Delete pause"), controller_, [this, id] { controller_->deleteDwell(id); });
        break;
    case Kind::Zoom:
        menu.addAction(tr("Delete zoom"), controller_, [this, id] { controller_->deleteZoomSegment(id); });
        break;
    case Kind::Annotation:
        menu.addAction(tr("Delete annotation"), controller_, [this, id] { controller_->deleteAnnotation(id); });
        break;
    case Kind::Mask:
        menu.addAction(tr("Delete mask"), controller_, [this, id] { controller_->deleteMask(id); });
        break;
    case Kind::None:
        break;
    }
    // Blocks until the menu closes, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

void TimelineCanvas::applyCursor()
{
    // Runs on every pointer move, so the widget is touched only when the shape differs.
    if (cursor().shape() != controller_->cursor())
        setCursor(controller_->cursor());
}

} // namespace ostrel

#include "moc_TimelineCanvas.cpp"
