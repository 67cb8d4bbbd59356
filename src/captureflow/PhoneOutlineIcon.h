#pragma once
// The phone glyph of the capture bar's device mode, drawn from shapes: an
// outline of a phone 0.62 of its height wide, its corners rounded by 0.2 of
// the height, with a line 1.3 points wide inside its edge, and an earpiece
// (a bar 0.2 of the height wide and 1.3 high) 0.14 of the height below the
// top. Drawn in the painter's units, in one colour. Main thread only.

#include <QColor>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace ostrel {

class PhoneOutlineIcon {
public:
    PhoneOutlineIcon() = delete;

    static constexpr double lineWidth = 1.3;

    static QSizeF size(double height) { return {0.62 * height, height}; }
    // Draws the glyph of `height` centred on `centre`, its top-left corner
    // on a whole device pixel so that its lines stay sharp.
    static void paint(QPainter& painter, QPointF centre, double height, const QColor& colour);
};

} // namespace ostrel
