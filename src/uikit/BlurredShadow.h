#pragma once
// A soft shadow under something drawn: the coverage of what `shape` paints,
// blurred like a Gaussian whose deviation is half the blur radius (as a
// drop shadow's blur is given), filled with a colour and drawn through the
// painter before the shape itself is painted on top.
//
// Any thread that owns the painter.

#include <QColor>
#include <QRectF>

#include <functional>

class QPainter;

namespace ostrel {

// `area` bounds what shape paints, in the painter's coordinates; the shadow
// spreads beyond it by the blur's reach.
void drawBlurredShadow(QPainter& painter, const QRectF& area, double blur, const QColor& colour,
                       const std::function<void(QPainter&)>& shape);

} // namespace ostrel
