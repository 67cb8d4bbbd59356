/*
 * Cuts rectangles out of others by splitting what remains into bands, one hole after another.
 */
#include "compose/compositor/RectArithmetic.h"

namespace ostrel {

std::vector<QRect> bandsAround(const QRect& outer, const QRect& inner)
{
    const QRect cut = inner.intersected(outer);
    if (cut.isEmpty())
        return {outer};
    // QRect's edges are inclusive, hence the steps by one. The first two bands take the full width
    // and the side ones only the cut's rows, so none overlap. A cut touching an outer edge makes
    // an empty band, dropped below.
    const QRect bands[] = {
        QRect(QPoint(outer.left(), cut.bottom() + 1), outer.bottomRight()),
        QRect(outer.topLeft(), QPoint(outer.right(), cut.top() - 1)),
        QRect(QPoint(outer.left(), cut.top()), QPoint(cut.left() - 1, cut.bottom())),
        QRect(QPoint(cut.right() + 1, cut.top()), QPoint(outer.right(), cut.bottom())),
    };
    std::vector<QRect> parts;
    for (const QRect& band : bands)
        if (band.isValid() && !band.isEmpty())
            parts.push_back(band);
    return parts;
}

std::vector<QRect> subtracted(std::vector<QRect> parts, const std::vector<QRect>& holes)
{
    // Each hole is cut from the pieces the earlier holes left.
    for (const QRect& hole : holes) {
        std::vector<QRect> left;
        for (const QRect& part : parts)
            for (const QRect& piece : bandsAround(part, hole))
                left.push_back(piece);
        parts.swap(left);
    }
    return parts;
}

} // namespace ostrel
