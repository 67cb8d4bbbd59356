#pragma once
// Where the tooltip panel goes: centred just below its control, flipped above
// it when there is no room below, kept 4 px inside the screen's available
// area at the sides. A floating window the tooltip must leave visible (the
// hover card under an editor tab) sends it above the control instead, or
// beside it where there is no room above. Pure geometry in global logical
// coordinates (y down).

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace ostrel {

struct TooltipScreenArea {
    QRectF geometry;  // the whole screen
    QRectF available; // without panels and docks
};

// The standard distance between a control and its tooltip panel.
inline constexpr qreal kTooltipGap = 6;

// `screens` in the platform's order; `primary` is used when none meets the
// anchor (negative or out of range: no clamping at all). `keepClear`: areas
// the panel must not overlap, where a place that leaves them clear exists.
QPointF placeTooltip(const QRectF& anchor, const QSizeF& panelSize, qreal extraGap,
                     const QList<TooltipScreenArea>& screens, int primary, const QList<QRectF>& keepClear = {});

} // namespace ostrel
