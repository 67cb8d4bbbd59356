/*
 * Watches the application for left presses while armed and queues the commit when one lands beyond
 * the view's margin. One event filter serves two installations: on the view, to notice it being
 * hidden, and on the application while armed. Commit and refocus are both deferred, so the refocus
 * can test whether the edit is still active.
 */
#include "uikit/FClickOutsideCommit.h"

#include "uikit/WindowPress.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace ostrel {

FClickOutsideCommit::FClickOutsideCommit(QWidget* view, bool active, std::function<void()> commit)
    : QObject(view)
    , view_(view)
    , active_(active)
    , commit_(std::move(commit))
{
    view->installEventFilter(this);
}

FClickOutsideCommit::~FClickOutsideCommit()
{
    disarm();
}

void FClickOutsideCommit::setActive(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    if (active)
        arm();
    else
        disarm();
}

bool FClickOutsideCommit::judgesFocusLoss(Qt::FocusReason reason, QWidget* field)
{
    if (reason != Qt::MouseFocusReason || !active_)
        return false;
    // Queued after the commit a press beyond the margin scheduled, which
    // ends the edit first.
    QPointer<QWidget> target(field);
    QTimer::singleShot(0, this, [this, target] {
        if (active_ && target && target->isVisible() && target->window()->isActiveWindow())
            target->setFocus(Qt::OtherFocusReason);
    });
    return true;
}

void FClickOutsideCommit::arm()
{
    if (armed_)
        return;
    armed_ = true;
    qApp->installEventFilter(this);
}

void FClickOutsideCommit::disarm()
{
    if (!armed_)
        return;
    armed_ = false;
    qApp->removeEventFilter(this);
}

bool FClickOutsideCommit::eventFilter(QObject* watched, QEvent* event)
{
    // Hiding disarms but leaves active_ as it is, so arming again takes setActive(false) and then
    // setActive(true).
    if (watched == view_ && event->type() == QEvent::Hide) {
        disarm();
        return false;
    }
    if (!armed_ || !view_)
        return false;
    const std::optional<QPointF> point = leftPressInWindow(watched, event);
    if (!point)
        return false;
    // A 100 × 20 view at (10, 10) counts presses from (6, 6) to (114, 34) as its own.
    const QRectF frame(view_->mapTo(view_->window(), QPointF(0, 0)), QSizeF(view_->size()));
    // With this object as context, the pending call is dropped if the object is destroyed first.
    if (!frame.adjusted(-margin, -margin, margin, margin).contains(*point))
        QTimer::singleShot(0, this, [this] {
            if (commit_)
                commit_();
        });
    return false;
}

} // namespace ostrel

#include "moc_FClickOutsideCommit.cpp"
