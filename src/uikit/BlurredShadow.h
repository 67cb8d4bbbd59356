#pragma once
// A soft shadow under something drawn: the coverage of what `shape` paints,
// blurred like a Gaussian whose deviation is half the blur radius (as a
// drop shadow's blur is given), filled with a colour and drawn through the
// painter before the shape itself is painted on top.
//
// Any thread that owns the painter.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include <functional>

namespace ostrel {

// `area` bounds what shape paints, in the painter's coordinates; the shadow
// spreads beyond it by the blur's reach.
void drawBlurredShadow(QPainter& painter, const QRectF& area, double blur, const QColor& colour,
                       const std::function<void(QPainter&)>& shape);

// The same shadow as a picture at `pixelRatio`, for callers that keep it
// while what casts it stays alike. It covers `area` grown by the blur's reach
// on each side; its top-left corner in the painter's coordinates is returned
// through `topLeft`.
QImage blurredShadowImage(const QRectF& area, double blur, const QColor& colour, double pixelRatio,
                          QPainter::RenderHints hints, const std::function<void(QPainter&)>& shape,
                          QPointF& topLeft);

} // namespace ostrel
