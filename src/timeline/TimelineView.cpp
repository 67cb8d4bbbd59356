/*
 * Stacks a toolbar over a scrolling canvas and ties both to one controller. Changes in the model
 * or the state arrive in refresh(), which updates the toolbar, refits the canvas and repaints it,
 * while the controller's requests go out again as this view's own signals. Zooming makes the
 * canvas wider than the viewport instead of scaling a picture, so fitCanvas() has to run whenever
 * the viewport's size, the zoom or the height of the rows changes.
 */
#include "timeline/TimelineView.h"

#include "editor/EditorModel.h"
#include "timeline/TimelineCanvas.h"
#include "timeline/TimelineController.h"
#include "timeline/TimelineLayout.h"
#include "timeline/TimelineToolbar.h"
#include "uikit/Theme.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace ostrel {

// The controller comes first because the toolbar and the canvas are both built on it.
TimelineView::TimelineView(EditorModel* model, TimelineState* state, QWidget* parent)
    : QWidget(parent)
    , controller_(new TimelineController(model, state, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(8);
    toolbar_ = new TimelineToolbar(controller_, this);
    column->addWidget(toolbar_);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The hidden horizontal bar still holds the scroll range and position; centreOnPlayhead()
    // scrolls through it.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // fitCanvas() alone decides the canvas size. A resizable widget would be fitted to the
    // viewport by the scroll area, which would undo the zoom.
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->setAutoFillBackground(false);
    canvas_ = new TimelineCanvas(controller_, scroll_);
    // setWidget() switches the canvas's background filling on, so it has to be switched off after
    // this call, not before.
    scroll_->setWidget(canvas_);
    // The rows lie on the timeline's own background.
    canvas_->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);
    // The viewport takes its size after this view's own resize (and when a
    // hidden tab shows again, after it is shown): the rows follow it.
    scroll_->viewport()->installEventFilter(this);

    connect(controller_, &TimelineController::seekRequested, this, &TimelineView::seekRequested);
    connect(controller_, &TimelineController::togglePlayRequested, this, &TimelineView::togglePlayRequested);
    connect(controller_, &TimelineController::previewFrameRequested, this, &TimelineView::previewFrameRequested);
    connect(controller_, &TimelineController::previewEnded, this, &TimelineView::previewEnded);
    connect(controller_, &TimelineController::cropRequested, this, &TimelineView::cropRequested);
    connect(controller_, &TimelineController::viewChanged, canvas_, qOverload<>(&QWidget::update));
    // The canvas gets its new width before the centring: the scroll bar's range follows from that
    // width, and a position set earlier would be clamped to the old range.
    connect(controller_, &TimelineController::timelineZoomChanged, this, [this] {
        fitCanvas();
        centreOnPlayhead();
        toolbar_->refresh();
    });
    connect(model, &EditorModel::changed, this, &TimelineView::refresh);
    connect(state, &TimelineState::changed, this, &TimelineView::refresh);
    // Starting playback puts the pause tool away.
    connect(state, &TimelineState::isPlayingChanged, this, [state] {
        if (state->isPlaying())
            state->setDwellMode(false);
    });

    // A text field that has the focus takes the space key before this
    // shortcut does, so typing a space never toggles playback.
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    space->setContext(Qt::WindowShortcut);
    connect(space, &QShortcut::activated, controller_, &TimelineController::togglePlay);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Unlike space, Escape acts only while the focus is in this view or its children, so it stays
    // free for other uses elsewhere in the window.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, controller_, &TimelineController::cancelTools);

    // Until told otherwise, previews are on and crop is off. setCropAvailable() also refreshes the
    // toolbar, so the toolbar must exist by now.
    setPreviewAvailable(true);
    setCropAvailable(false);
    fitCanvas();
}

void TimelineView::setPreviewAvailable(bool available) { controller_->previewAvailable = available; }

void TimelineView::setCropAvailable(bool available)
{
    controller_->cropAvailable = available;
    toolbar_->refresh();
}

QSize TimelineView::sizeHint() const
{
    // Top margin 10, spacing 8, and 12 for the bottom margin of 10 plus the 2 px that fitCanvas()
    // adds to the rows. With a 32 px toolbar and rows 100 px high this gives 162.
    return {800, 10 + toolbar_->sizeHint().height() + 8 + int(controller_->rows().contentHeight()) + 12};
}

void TimelineView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::pick(0xFFFFFF, 0x151515));
    painter.fillRect(QRect(0, 0, width(), 1), Theme::pick(0xE8E8E8, 0x282828));
}

void TimelineView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitCanvas();
}

bool TimelineView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        fitCanvas();
    return QWidget::eventFilter(watched, event);
}

void TimelineView::refresh()
{
    toolbar_->refresh();
    fitCanvas();
    canvas_->update();
}

void TimelineView::fitCanvas()
{
    const int visible = scroll_->viewport()->width();
    // A viewport 800 px wide at zoom 1.5 gives a canvas of 1200 px. The height never falls below
    // the viewport's, so the canvas covers the area under short rows too.
    const int width = std::max(1, int(std::lround(visible * controller_->timelineZoom())));
    const int height = std::max(int(controller_->rows().contentHeight()) + 2, scroll_->viewport()->height());
    if (canvas_->size() != QSize(width, height))
        canvas_->resize(width, height);
}

void TimelineView::centreOnPlayhead()
{
    const TimelineLayout layout = controller_->layout();
    const double w = canvas_->rowWidth();
    // playheadX() counts from the start of the rows, so the side padding is added to reach canvas
    // coordinates.
    const double x = layout.playheadX(layout.clipSpans(w), w) + TimelineRows::sidePadding;
    QScrollBar* bar = scroll_->horizontalScrollBar();
    // setValue() clamps to the scroll range, so near either end the playhead stays off centre.
    // With a 1200 px canvas in an 800 px viewport, x = 1000 asks for 600 and gets 400.
    bar->setValue(int(std::lround(x - scroll_->viewport()->width() / 2.0)));
}

} // namespace ostrel

#include "moc_TimelineView.cpp"
