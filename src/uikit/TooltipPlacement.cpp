/*
 * Works out the top left corner of a tooltip from plain rectangles, without touching a window. It
 * centres the panel on the anchor, clamps it sideways to one screen and then tries places in a
 * fixed order: below, above, right, left. If none of them suits, it returns a place that may cover
 * a kept-clear area.
 */
#include "uikit/TooltipPlacement.h"

#include <algorithm>
#include <optional>

namespace ostrel {

QPointF placeTooltip(const QRectF& anchor, const QSizeF& panelSize, qreal extraGap,
                     const QList<TooltipScreenArea>& screens, int primary, const QList<QRectF>& keepClear)
{
    const qreal w = panelSize.width();
    const qreal h = panelSize.height();
    const qreal gap = kTooltipGap + extraGap;
    qreal x = anchor.center().x() - w / 2;
    const qreal below = anchor.bottom() + gap;
    const qreal above = anchor.top() - gap - h;

    const TooltipScreenArea* screen = nullptr;
    for (const TooltipScreenArea& candidate : screens) {
        // The first screen the anchor touches wins, even if more of the anchor lies on another.
        if (candidate.geometry.intersects(anchor)) {
            screen = &candidate;
            break;
        }
    }
    if (!screen && primary >= 0 && primary < screens.size())
        screen = &screens[primary];
    // Stays empty when no screen is found; then nothing is clamped and each place counts as
    // inside.
    std::optional<QRectF> visible;
    if (screen) {
        visible = screen->available;
        if (x <= visible->left() + 4)
            x = visible->left() + 4;
        // Wins when the panel is wider than the visible area less 8 px.
        x = std::min(x, visible->right() - w - 4);
    }

    auto clear = [&](QPointF origin) {
        const QRectF panel(origin, panelSize);
        return std::none_of(keepClear.begin(), keepClear.end(),
                            [&](const QRectF& area) { return area.intersects(panel); });
    };
    auto inside = [&](QPointF origin) {
        return !visible || visible->adjusted(4, 4, -4, -4).contains(QRectF(origin, panelSize));
    };
    // With a visible bottom of 1080 and a 35 px panel, a top of 1041 still fits and 1042 does not.
    const bool roomBelow = !visible || below + h <= visible->bottom() - 4;
    if (roomBelow && clear({x, below}))
        return {x, below};
    if (clear({x, below})) {
        // No room below: above the control; the flipped place is not clamped.
        return {x, above};
    }
    // Below would cover what must stay visible: above, else beside.
    const qreal middle = anchor.center().y() - h / 2;
    // The side places are centred on the anchor's height and, like the one above, must be clear
    // and at least 4 px inside the visible area.
    for (const QPointF origin : {QPointF(x, above), QPointF(anchor.right() + gap, middle),
                                 QPointF(anchor.left() - gap - w, middle)}) {
        if (clear(origin) && inside(origin))
            return origin;
    }
    return {x, roomBelow ? below : above};
}

} // namespace ostrel
