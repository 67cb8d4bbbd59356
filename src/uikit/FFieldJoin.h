#pragma once
// Whether a field's box stands alone or forms the left or right half of a
// pair that reads as one control, and so which corners are rounded.

#include <QPainterPath>
#include <QRectF>

namespace ostrel {

enum class FFieldJoin {
    None,     // all four corners rounded
    Leading,  // left half: top-left and bottom-left rounded
    Trailing, // right half: top-right and bottom-right rounded
};

// The box's outline with the corners `join` rounds at `radius`.
QPainterPath fieldBoxPath(const QRectF& rect, FFieldJoin join, qreal radius);

} // namespace ostrel
