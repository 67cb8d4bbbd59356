#pragma once
// Our own arrow pointer, drawn with a QPainter path: a black arrow with a
// white outline and a faint shadow, at twice its point size for sharpness.
// Thread: any (QImage painting); needs a QGuiApplication for nothing.

#include <QImage>
#include <QPointF>
#include <QSizeF>

namespace ostrel {

struct ArrowCursorImage {
    QImage image;      // premultiplied ARGB32, pointSize × pixelsPerPoint
    QSizeF pointSize;  // size in points of the screen
    QPointF hotspot;   // the arrow's tip, points from the top-left corner

    static constexpr int pixelsPerPoint = 2;
    static ArrowCursorImage render();
};

} // namespace ostrel
