#include "uikit/TooltipController.h"

#include "uikit/TooltipPanel.h"
#include "uikit/TooltipPlacement.h"

#include <QCursor>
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
    if (panel_)
        panel_->hide();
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
