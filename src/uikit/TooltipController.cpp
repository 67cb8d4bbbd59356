/*
 * Runs one shared tooltip from request to removal. schedule() either calls show() at once or
 * leaves a ticket in pending_ that calls it later; show() fills the panel, has place() position it
 * and starts the watchdog. cancelAndHide() is the common way out for a pointer that left, an
 * inactive application, a newly opened window and a change of clock. It drops both timers and the
 * application-wide event filter along with the panel.
 */
#include "uikit/TooltipController.h"

#include "uikit/TooltipPanel.h"
#include "uikit/TooltipPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QWidget>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace ostrel {

// Created on first use and never deleted, so its destructor does not run during static destruction
// at exit. The constructor connects to qGuiApp, so the application object must exist before the
// first call.
TooltipController& TooltipController::instance()
{
    static TooltipController* controller = new TooltipController;
    return *controller;
}

TooltipController::TooltipController()
{
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            cancelAndHide();
    });
}

KitClock& TooltipController::clock() const { return clock_ ? *clock_ : KitClock::system(); }

void TooltipController::setClock(KitClock* clock)
{
    // Drops the timers made by the old clock before the new one takes over.
    cancelAndHide();
    clock_ = clock;
}

void TooltipController::setPointerSource(std::function<QPoint()> source) { pointer_ = std::move(source); }

void TooltipController::schedule(const QString& text, const std::optional<QString>& shortcut, const QRectF& anchor,
                                 qreal extraGap, double delaySeconds)
{
    pending_.reset();
    if (text.isEmpty())
        return;
    if (delaySeconds <= 0) {
        show(text, shortcut, anchor, extraGap);
        return;
    }
    // Rounded to whole milliseconds: 0.35 s becomes 350.
    const int delayMs = int(std::lround(delaySeconds * 1000));
    // Watching starts during the wait already, so a window that opens before the delay is over
    // cancels the pending show.
    watchWindows(true);
    QPointer<TooltipController> self(this);
    pending_ = clock().after(delayMs, [self, text, shortcut, anchor, extraGap] {
        if (!self)
            return;
        self->show(text, shortcut, anchor, extraGap);
    });
}

void TooltipController::cancelAndHide()
{
    pending_.reset();
    watchdog_.reset();
    watchWindows(false);
    if (panel_)
        panel_->hide();
}

// The filter sees the events of the whole application, so it is installed just for the time a
// tooltip is pending or shown.
void TooltipController::watchWindows(bool watch)
{
    if (watch == watchingWindows_)
        return;
    watchingWindows_ = watch;
    if (watch)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void TooltipController::keepClearOf(QWidget* window)
{
    // Entries whose window was destroyed have turned null and are swept out here, which keeps the
    // list from growing.
    keptClear_.removeAll(QPointer<QWidget>());
    if (window && !keptClear_.contains(QPointer<QWidget>(window)))
        keptClear_.append(window);
}

bool TooltipController::eventFilter(QObject* watched, QEvent* event)
{
    // A window the tooltip must leave visible came up under it.
    if (event->type() == QEvent::Show && isShown()
        && std::any_of(keptClear_.begin(), keptClear_.end(),
                       [&](const QPointer<QWidget>& window) { return window == watched; })) {
        // Handled before the general case below, which would hide the tooltip instead of moving
        // it.
        place();
        return QObject::eventFilter(watched, event);
    }
    // Another window opening (a dialog, a menu, the settings window) covers
    // or takes over from the control: its tooltip goes.
    if (event->type() == QEvent::Show && watched->isWidgetType() && watched != panel_) {
        const auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->windowType() != Qt::ToolTip) {
            // Hides first, then tells the attachments, which clear their hover state so that a
            // later text change does not bring the tooltip back.
            cancelAndHide();
            emit covered();
        }
    }
    return QObject::eventFilter(watched, event);
}

bool TooltipController::isShown() const { return panel_ && panel_->isVisible(); }

QString TooltipController::shownText() const { return isShown() ? panel_->text() : QString(); }

void TooltipController::show(QString text, std::optional<QString> shortcut, QRectF anchor, qreal extraGap)
{
    // May run from inside the pending ticket's own action; the arguments are
    // copies, so dropping the ticket here is safe.
    pending_.reset();

    if (!panel_)
        panel_ = new TooltipPanel;
    // Sets the panel's size too, which place() reads, so the content has to come first.
    panel_->setContent(text, shortcut);

    // Kept beyond this call: place() may run again when a window shows, and the watchdog compares
    // the pointer with the anchor.
    anchor_ = anchor;
    extraGap_ = extraGap;
    place();
    panel_->show();
    panel_->raise();
    watchWindows(true);

    watchdog_ = clock().every(kWatchdogIntervalMs, [this] { watchdogTick(); });
}

void TooltipController::place()
{
    QList<TooltipScreenArea> areas;
    int primary = -1;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        areas.append({QRectF(screens[i]->geometry()), QRectF(screens[i]->availableGeometry())});
        if (screens[i] == QGuiApplication::primaryScreen())
            primary = i;
    }
    // The panel's clear margin round its bubble may lie over them.
    const qreal margin = TooltipPanel::kMargin;
    // Each window's frame is shrunk by the 6 px margin, so a frame from 0 to 100 counts as 6 to 94
    // and the transparent edge of the panel may overlap it.
    QList<QRectF> keepClear;
    for (const QPointer<QWidget>& window : std::as_const(keptClear_)) {
        if (window && window->isVisible())
            keepClear.append(QRectF(window->frameGeometry()).adjusted(margin, margin, -margin, -margin));
    }
    const QPointF origin = placeTooltip(anchor_, QSizeF(panel_->size()), extraGap_, areas, primary, keepClear);
    panel_->move(QPoint(int(std::lround(origin.x())), int(std::lround(origin.y()))));
}

void TooltipController::watchdogTick()
{
    if (!isShown()) {
        // The panel was hidden by some other route: the timers and the filter still need to go.
        cancelAndHide();
        return;
    }
    const QPoint pointer = pointer_ ? pointer_() : QCursor::pos();
    // Allows 2 px of slack: for an anchor from x 100 to 140 a pointer from 98 to 142 still counts
    // as on the control.
    if (!anchor_.adjusted(-2, -2, 2, 2).contains(QPointF(pointer)))
        cancelAndHide();
}

} // namespace ostrel

#include "moc_TooltipController.cpp"
