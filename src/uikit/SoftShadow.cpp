/*
 * Draws a rounded rectangle's blurred shadow from a cached image, which paint() rebuilds when the
 * shape's size, its corner radius or the device's pixel ratio changes.
 */
#include "uikit/SoftShadow.h"

#include "uikit/BlurredShadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QPaintDevice>

namespace ostrel {

SoftShadow::SoftShadow(QColor colour, qreal radius, QPointF offset)
    : colour_(colour)
    , radius_(radius)
    , offset_(offset)
{
}

void SoftShadow::paint(QPainter& painter, const QRectF& shape, qreal cornerRadius)
{
    if (shape.isEmpty() || colour_.alpha() == 0)
        return;
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Position is not compared because the silhouette is built at (0, 0), so a moved shape reuses
    // the image. Colour, radius and offset are fixed at construction and need no check.
    if (cache_.isNull() || cachedSize_ != shape.size() || cachedCorner_ != cornerRadius || cachedScale_ != scale) {
        const QRectF silhouette(QPointF(0, 0), shape.size());
        cache_ = blurredShadowImage(silhouette, radius_, colour_, scale, QPainter::Antialiasing,
                                    [&](QPainter& onMask) {
                                        QPainterPath path;
                                        path.addRoundedRect(silhouette, cornerRadius, cornerRadius);
                                        onMask.fillPath(path, Qt::black);
                                    },
                                    cacheOrigin_);
        cachedSize_ = shape.size();
        cachedCorner_ = cornerRadius;
        cachedScale_ = scale;
    }
    // cacheOrigin_ places the image's corner relative to the silhouette's.
    painter.drawImage(shape.topLeft() + offset_ + cacheOrigin_, cache_);
}

} // namespace ostrel
