/*
 * Traces a field's box clockwise from its top-left corner as one closed path. The left and right
 * pairs of corners are rounded or square independently, so two joined halves can meet along
 * straight edges.
 */
#include "uikit/FFieldJoin.h"

#include <algorithm>

namespace ostrel {

QPainterPath fieldBoxPath(const QRectF& rect, FFieldJoin join, qreal radius)
{
    QPainterPath path;
    // At most half the shorter side, so opposite arcs cannot overlap: a radius of 20 on a 56 by 26
    // box becomes 13.
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    const bool left = join != FFieldJoin::Trailing;
    const bool right = join != FFieldJoin::Leading;
    const qreal d = 2 * r;
    path.moveTo(rect.left() + (left ? r : 0), rect.top());
    if (right) {
        path.lineTo(rect.right() - r, rect.top());
        // Qt counts angles counter-clockwise from three o'clock, so a sweep of -90 runs clockwise,
        // here from the top to the right edge.
        path.arcTo(rect.right() - d, rect.top(), d, d, 90, -90);
        path.lineTo(rect.right(), rect.bottom() - r);
        path.arcTo(rect.right() - d, rect.bottom() - d, d, d, 0, -90);
    } else {
        path.lineTo(rect.right(), rect.top());
        path.lineTo(rect.right(), rect.bottom());
    }
    if (left) {
        path.lineTo(rect.left() + r, rect.bottom());
        path.arcTo(rect.left(), rect.bottom() - d, d, d, 270, -90);
        path.lineTo(rect.left(), rect.top() + r);
        path.arcTo(rect.left(), rect.top(), d, d, 180, -90);
    } else {
        path.lineTo(rect.left(), rect.bottom());
        path.lineTo(rect.left(), rect.top());
    }
    path.closeSubpath();
    return path;
}

} // namespace ostrel
