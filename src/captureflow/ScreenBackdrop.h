#pragma once
// What a screen shows with no window of ours on it: the picture the
// selection overlay paints under its dimming when no compositing manager
// lets the live screen show through. A plain picture of the screen would
// hold whatever of ours was up as the overlay opened (the bar's close
// button, a tooltip), and the overlay would go on showing it after it closed.
//
// Main thread only; blocks for one grab of the screen.

#include <QPixmap>

class QScreen;

namespace ostrel {

// The screen's picture in device pixels (its device pixel ratio set), our
// windows drawn out; a plain picture of the screen when that cannot be had.
QPixmap screenWithoutOurWindows(QScreen* screen);

} // namespace ostrel
