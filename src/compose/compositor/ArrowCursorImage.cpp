/*
 * Paints the pointer in layers from back to front into a transparent image of 34 × 48 pixels. The
 * path and pen widths are in points; the painter's transform turns them into pixels.
 */
#include "compose/compositor/ArrowCursorImage.h"

#include <QPainter>
#include <QPainterPath>

namespace ostrel {

namespace {

// The arrow's outline in points, tip at the origin.
QPainterPath arrowPath()
{
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(0, 16.2);
    path.lineTo(3.9, 12.6);
    path.lineTo(6.5, 18.6);
    path.lineTo(9.0, 17.5);
    path.lineTo(6.4, 11.6);
    path.lineTo(11.6, 11.6);
    path.closeSubpath();
    return path;
}

} // namespace

ArrowCursorImage ArrowCursorImage::render()
{
    ArrowCursorImage arrow;
    arrow.pointSize = QSizeF(17, 24);
    arrow.hotspot = QPointF(4, 3);
    arrow.image = QImage(int(arrow.pointSize.width()) * pixelsPerPoint, int(arrow.pointSize.height()) * pixelsPerPoint,
                         QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before anything is blended onto it.
    arrow.image.fill(Qt::transparent);

    QPainter painter(&arrow.image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling comes first so that the hotspot is taken in points; the tip lands on pixel (8, 6).
    painter.scale(pixelsPerPoint, pixelsPerPoint);
    painter.translate(arrow.hotspot);
    const QPainterPath path = arrowPath();
    // A soft shadow below and to the right, then the white outline, then the arrow.
    for (int ring = 3; ring >= 1; --ring) {
        painter.setPen(QPen(QColor(0, 0, 0, 22), 1.2 + ring * 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(QColor(0, 0, 0, 22));
        painter.drawPath(path.translated(0.4, 1.0));
    }
    // Half of the 2-point pen lies outside the path, and the black fill covers the inner half,
    // which leaves a white rim one point wide.
    painter.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPath(path);
    painter.end();
    return arrow;
}

} // namespace ostrel
