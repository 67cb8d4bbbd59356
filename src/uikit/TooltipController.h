#pragma once
// Owns the one tooltip panel of the application: schedules a show after a
// delay, places and refills the panel, and hides it when the pointer leaves
// the control (a watchdog polls the pointer every 0.4 s in case a leave event
// is missed), when another window of the application opens, or when the
// application stops being active. Floating windows that must stay readable
// beside a tooltip (a hover card) are kept clear of it. Main thread only.

#include "uikit/KitClock.h"
#include "uikit/TooltipPanel.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ostrel {


class TooltipController : public QObject {
    Q_OBJECT
public:
    static TooltipController& instance();

    // Cancels any pending show, then shows `text` for the control at
    // `anchor` (global logical coordinates) after `delaySeconds`, at once
    // when it is 0 or less. An empty text shows nothing.
    void schedule(const QString& text, const std::optional<QString>& shortcut, const QRectF& anchor,
                  qreal extraGap, double delaySeconds);
    void cancelAndHide();
    // While `window` shows, tooltips are placed where they leave it visible
    // (see placeTooltip); one that shows under a tooltip moves the tooltip.
    // Held weakly: a window that goes is forgotten.
    void keepClearOf(QWidget* window);

    bool isPending() const { return pending_ != nullptr; }
    bool isShown() const;
    QString shownText() const;
    // The panel itself, once created; for tests and screenshots.
    TooltipPanel* panel() const { return panel_; }

    // Test seams. Passing nullptr / an empty function restores the real one.
    void setClock(KitClock* clock);
    void setPointerSource(std::function<QPoint()> source);

    static constexpr int kWatchdogIntervalMs = 400;

signals:
    // Another window of the application opened: whatever was hovered is
    // covered, and its tooltip went.
    void covered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TooltipController();
    // Watches the application's windows while a tooltip is pending or shown.
    void watchWindows(bool watch);
    void show(QString text, std::optional<QString> shortcut, QRectF anchor, qreal extraGap);
    // Moves the shown panel to its place for anchor_ and extraGap_.
    void place();
    void watchdogTick();
    KitClock& clock() const;

    QPointer<TooltipPanel> panel_;
    std::unique_ptr<KitTimer> pending_;
    std::unique_ptr<KitTimer> watchdog_;
    QRectF anchor_;
    qreal extraGap_ = 0;
    QList<QPointer<QWidget>> keptClear_;
    KitClock* clock_ = nullptr;
    std::function<QPoint()> pointer_;
    bool watchingWindows_ = false;
};

} // namespace ostrel
