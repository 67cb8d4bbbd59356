#pragma once
// Reads left-button presses as an application event filter sees them on
// their way into a top-level window: once per press, in that window's
// coordinates (origin top-left), before any widget handles them.

#include <QPointF>

#include <optional>

class QEvent;
class QObject;
class QWindow;

namespace ostrel {

// The press's position in the window when `event`, delivered to `receiver`,
// is a left-button press arriving at a window; nullopt for anything else.
std::optional<QPointF> leftPressInWindow(QObject* receiver, QEvent* event);

} // namespace ostrel
