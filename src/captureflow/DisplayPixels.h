#pragma once
// How one screen's points (Qt's device-independent pixels, in which our
// windows lay themselves out and draw) meet its display's pixels, in which X,
// the window list, the recorder and the pointer track count. Qt keeps a
// screen's top-left corner where X has it and scales what lies on the screen
// by the screen's device pixel ratio about that corner; at a ratio of 1 the
// two are the same.
//
// Main thread only (it reads QScreen).

#include <QRect>
#include <QRectF>

#include <cstdint>

class QScreen;

namespace ostrel {

struct DisplayPixels {
    uint32_t displayID = 0;  // as the screen recorder knows the display
    QRect bounds;            // the display in root pixels
    double scale = 1.0;      // pixels per point

    // The display a screen shows, looked up on a connection of its own
    // (round trips): by name, else by place; the first display when neither
    // matches. Without X, the screen's own geometry at its ratio.
    static DisplayPixels of(QScreen* screen);
    // A rectangle of root pixels (a window's frame) in points from this
    // screen's top-left corner.
    QRectF localPoints(const QRect& rootPixels) const;
    // An area in points from this screen's top-left corner as whole pixels
    // from the display's top-left corner, held on the display.
    QRect localPixels(const QRectF& localPoints) const;
    // A rectangle in Qt's global coordinates on `screen` (its available
    // area, say) in root pixels.
    static QRect rootPixels(QScreen* screen, const QRect& global);
};

} // namespace ostrel
