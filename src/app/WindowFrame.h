#pragma once
// The frame a window manager puts around a window of ours (title bar and
// borders), for placing the whole framed window: a window is placed by its
// frame's corner, and centring or keeping it on screen by its own size
// alone leaves it low and past the edges by the frame.

#include <QMargins>
#include <QPoint>
#include <QSize>

#include <functional>

class QWidget;

namespace ostrel {

// The frame `window` has been given, once it has been shown; before that,
// the frame another of our shown windows has (the manager frames them
// alike); no frame without a window manager.
QMargins expectedFrameMargins(const QWidget* window);

// Moves `window` to where `place` puts a framed window of its framed size.
// A frame first known once the window is shown (a fixed-size window may get
// a slimmer one than the estimate) places it once more, unless it has been
// moved meanwhile.
void placeFramed(QWidget* window, const std::function<QPoint(QSize framedSize)>& place);

} // namespace ostrel
