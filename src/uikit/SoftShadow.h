#pragma once
// A soft drop shadow under a rounded shape, drawn by the window that holds the
// shape in the clear margin around it: the shape's silhouette in the shadow's
// colour, moved by the offset and blurred with a Gaussian of the given radius
// (its standard deviation is half the radius), as a compositing manager would
// show it. The blurred image is kept while the shape's size stays the same.
//
// Main thread only.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace ostrel {

class SoftShadow {
public:
    SoftShadow(QColor colour, qreal radius, QPointF offset);

    // The shadow of `shape`, a rectangle with corners of cornerRadius, in the
    // painter's coordinates.
    void paint(QPainter& painter, const QRectF& shape, qreal cornerRadius);

private:
    QColor colour_;
    qreal radius_;
    QPointF offset_;
    QImage cache_;
    QPointF cacheOrigin_;
    QSizeF cachedSize_;
    qreal cachedCorner_ = -1;
    qreal cachedScale_ = 0;
};

} // namespace ostrel
