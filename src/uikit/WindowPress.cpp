/*
 * Picks left-button presses addressed to a window object out of the events a filter sees.
 */
#include "uikit/WindowPress.h"

#include <QMouseEvent>
#include <QWindow>

namespace ostrel {

std::optional<QPointF> leftPressInWindow(QObject* receiver, QEvent* event)
{
    // Widgets receive the same press as events of their own; accepting only QWindow receivers
    // keeps it from counting twice.
    if (event->type() != QEvent::MouseButtonPress || !receiver->isWindowType())
        return std::nullopt;
    const auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() != Qt::LeftButton)
        return std::nullopt;
    return press->position();
}

} // namespace ostrel
