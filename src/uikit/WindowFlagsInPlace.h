#pragma once
// Changes a window's flags (whether it takes the focus or input, whether it
// stays on top) without unmapping it. QWidget::setWindowFlags re-creates a
// shown window: it disappears and comes back, a visible flicker that also
// loses the keyboard. Here the widget's flags and its native window's are
// changed in place, which the platform applies to the mapped window (on X11:
// WM_HINTS, _NET_WM_STATE and the input shape). Main thread only.

#include <Qt>

class QWidget;

namespace ostrel {

void setWindowFlagInPlace(QWidget* window, Qt::WindowType flag, bool on);

} // namespace ostrel
