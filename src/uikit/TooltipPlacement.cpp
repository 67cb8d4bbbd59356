#include "uikit/TooltipPlacement.h"

#include <algorithm>

namespace ostrel {

QPointF placeTooltip(const QRectF& anchor, const QSizeF& panelSize, qreal extraGap,
                     const QList<TooltipScreenArea>& screens, int primary)
{
    const qreal w = panelSize.width();
    const qreal h = panelSize.height();
    qreal x = anchor.center().x() - w / 2;
    qreal y = anchor.bottom() + kTooltipGap + extraGap;

    const TooltipScreenArea* screen = nullptr;
    for (const TooltipScreenArea& candidate : screens) {
        if (candidate.geometry.intersects(anchor)) {
            screen = &candidate;
            break;
        }
    }
    if (!screen && primary >= 0 && primary < screens.size())
        screen = &screens[primary];
    if (!screen)
        return {x, y};

    const QRectF& visible = screen->available;
    if (x <= visible.left() + 4)
        x = visible.left() + 4;
    // Wins when the panel is wider than the visible area less 8 px.
    x = std::min(x, visible.right() - w - 4);
    // No room below: above the control; the flipped place is not clamped.
    if (y + h > visible.bottom() - 4)
        y = anchor.top() - kTooltipGap - extraGap - h;
    return {x, y};
}

} // namespace ostrel
