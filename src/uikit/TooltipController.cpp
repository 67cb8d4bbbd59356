#include "uikit/TooltipController.h"

#include "uikit/TooltipPanel.h"
#include "uikit/TooltipPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QWidget>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace ostrel {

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
    const int delayMs = int(std::lround(delaySeconds * 1000));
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

bool TooltipController::eventFilter(QObject* watched, QEvent* event)
{
    // Another window opening (a dialog, a menu, the settings window) covers
    // or takes over from the control: its tooltip goes.
    if (event->type() == QEvent::Show && watched->isWidgetType() && watched != panel_) {
        const auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->windowType() != Qt::ToolTip) {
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
    panel_->setContent(text, shortcut);

    QList<TooltipScreenArea> areas;
    int primary = -1;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        areas.append({QRectF(screens[i]->geometry()), QRectF(screens[i]->availableGeometry())});
        if (screens[i] == QGuiApplication::primaryScreen())
            primary = i;
    }
    const QPointF origin = placeTooltip(anchor, QSizeF(panel_->size()), extraGap, areas, primary);
    panel_->move(QPoint(int(std::lround(origin.x())), int(std::lround(origin.y()))));
    panel_->show();
    panel_->raise();
    anchor_ = anchor;
    watchWindows(true);

    watchdog_ = clock().every(kWatchdogIntervalMs, [this] { watchdogTick(); });
}

void TooltipController::watchdogTick()
{
    if (!isShown()) {
        cancelAndHide();
        return;
    }
    const QPoint pointer = pointer_ ? pointer_() : QCursor::pos();
    if (!anchor_.adjusted(-2, -2, 2, 2).contains(QPointF(pointer)))
        cancelAndHide();
}

} // namespace ostrel

#include "moc_TooltipController.cpp"
