/*
 * Strokes a rounded outline and fills a small capsule near its top, both scaled from the given
 * height, and leaves the painter's state as it was.
 */
#include "captureflow/PhoneOutlineIcon.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ostrel {

void PhoneOutlineIcon::paint(QPainter& painter, QPointF centre, double height, const QColor& colour)
{
    const QSizeF box = size(height);
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // At a ratio of 2, 10.3 becomes round(20.6) / 2 = 10.5.
    const auto snap = [ratio](double value) { return std::round(value * ratio) / ratio; };
    const QRectF frame(QPointF(snap(centre.x() - box.width() / 2), snap(centre.y() - box.height() / 2)), box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline lies inside the frame: its path runs half a line in.
    const double half = lineWidth / 2;
    // For a height of 20 the radius is 4 and the path's is 3.35; the stroke's outer half brings
    // the visible corner back to 4.
    const double radius = 0.2 * height;
    QPainterPath outline;
    outline.addRoundedRect(frame.adjusted(half, half, -half, -half), radius - half, radius - half);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, lineWidth));
    painter.drawPath(outline);
    const QRectF earpiece(frame.center().x() - 0.1 * height, frame.top() + 0.14 * height, 0.2 * height, lineWidth);
    QPainterPath capsule;
    capsule.addRoundedRect(earpiece, lineWidth / 2, lineWidth / 2);
    painter.fillPath(capsule, colour);
    painter.restore();
}

} // namespace ostrel
