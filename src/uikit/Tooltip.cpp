#include "uikit/Tooltip.h"

#include "uikit/TooltipController.h"

#include <QEvent>
#include <QWidget>

namespace ostrel {

TooltipAttachment::TooltipAttachment(QWidget* control, QString text, std::optional<QString> shortcut,
                                     qreal extraGap, double delaySeconds)
    : QObject(control)
    , control_(control)
    , text_(std::move(text))
    , shortcut_(std::move(shortcut))
    , extraGap_(extraGap)
    , delaySeconds_(delaySeconds)
{
    setObjectName(QStringLiteral("ostrel-tooltip-attachment"));
    control->setAttribute(Qt::WA_Hover);
    control->installEventFilter(this);
    // A window opened over the control (a menu, a dialog) ends the hover
    // without a leave: a choice made there that renames the control must
    // not bring its tooltip back over that window.
    connect(&TooltipController::instance(), &TooltipController::covered, this, [this] { hovering_ = false; });
}

TooltipAttachment::~TooltipAttachment()
{
    // A control that goes away under the pointer takes its tooltip with it.
    if (hovering_)
        TooltipController::instance().cancelAndHide();
}

TooltipAttachment* TooltipAttachment::of(const QWidget* control)
{
    return control ? control->findChild<TooltipAttachment*>(QStringLiteral("ostrel-tooltip-attachment"),
                                                           Qt::FindDirectChildrenOnly)
                   : nullptr;
}

void TooltipAttachment::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    if (hovering_)
        present(0);
}

void TooltipAttachment::setShortcut(const std::optional<QString>& shortcut) { shortcut_ = shortcut; }

void TooltipAttachment::present(double delaySeconds)
{
    if (text_.isEmpty() || !control_ || !control_->isVisible() || !control_->window())
        return;
    const QRectF anchor(QPointF(control_->mapToGlobal(QPoint(0, 0))), QSizeF(control_->size()));
    TooltipController::instance().schedule(text_, shortcut_, anchor, extraGap_, delaySeconds);
}

void TooltipAttachment::watchWindow()
{
    QWidget* window = control_ ? control_->window() : nullptr;
    if (window == window_)
        return;
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window_ && window_ != control_)
        window_->installEventFilter(this);
}

void TooltipAttachment::stopHovering()
{
    if (!hovering_)
        return;
    hovering_ = false;
    TooltipController::instance().cancelAndHide();
}

bool TooltipAttachment::eventFilter(QObject* watched, QEvent* event)
{
    // The window that holds the control losing the pointer or the keyboard
    // ends the hover too: a leave of the control itself is not sent when
    // another window opens over it.
    if (watched == window_ && watched != control_) {
        switch (event->type()) {
        case QEvent::Leave:
        case QEvent::WindowDeactivate:
        case QEvent::Hide:
            stopHovering();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
    if (watched == control_) {
        switch (event->type()) {
        case QEvent::Enter:
            hovering_ = true;
            watchWindow();
            present(delaySeconds_);
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            stopHovering();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

TooltipAttachment* tooltip(QWidget* control, const QString& text, const std::optional<QString>& shortcut,
                           qreal extraGap, double delaySeconds)
{
    if (!control)
        return nullptr;
    if (TooltipAttachment* existing = TooltipAttachment::of(control)) {
        existing->setShortcut(shortcut);
        existing->setDelaySeconds(delaySeconds);
        existing->setText(text);
        return existing;
    }
    return new TooltipAttachment(control, text, shortcut, extraGap, delaySeconds);
}

} // namespace ostrel

#include "moc_Tooltip.cpp"
