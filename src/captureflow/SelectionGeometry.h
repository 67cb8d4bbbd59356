#pragma once
// The rules that turn pointer positions into an area on one screen: the
// default area, grips at the edges and corners, drawing with and without an
// aspect lock, resizing, typed values, restoring a remembered area, and the
// placement of the size readout, the start button and the region panel.
// Everything is in screen-local points, origin top-left, y down; `bounds` is
// the screen's size. Every area these rules produce lies on the screen and
// is at least `minimumSide` on each side, also under an aspect lock (the
// size is then capped keeping the ratio).

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace ostrel::selection {

inline constexpr double minimumSide = 24;
inline constexpr double gripTolerance = 14;
inline constexpr double dragThreshold = 4;
// The region panel keeps this far from the screen's edges, and this far from
// the area (outside it, or inside when nothing else fits).
inline constexpr double panelScreenInset = 16;
inline constexpr double panelAreaGap = 16;

struct Grip {
    int cx = 0;  // -1 left edge, 1 right edge
    int cy = 0;  // -1 top edge, 1 bottom edge
    bool isMove = false;
    bool operator==(const Grip&) const = default;
    bool isCorner() const { return cx != 0 && cy != 0; }
};

enum class RectField { X, Y, Width, Height };

QRectF defaultRect(QSizeF bounds, std::optional<double> ratio);
std::optional<Grip> gripAt(QPointF point, const QRectF& rect);
// The area drawn from a to b; with a ratio it grows to contain the pointer,
// capped to the screen keeping the ratio.
QRectF rectFrom(QPointF a, QPointF b, std::optional<double> ratio, QSizeF bounds);
QRectF resize(const Grip& grip, QPointF point, const QRectF& start, std::optional<double> ratio, QSizeF bounds);
// The area after a value typed into the region panel (pixels ÷ scale).
QRectF setField(std::optional<QRectF> selection, RectField field, double pixels, double scale,
                std::optional<double> ratio, QSizeF bounds);
// A remembered area fitted to this screen; none when the screen cannot hold
// the minimum.
std::optional<QRectF> restore(const QRectF& remembered, QSizeF bounds);
// A lock applied to an area: the width and the vertical centre stay.
QRectF applyAspect(const QRectF& selection, double ratio, QSizeF bounds);
// Moves keeping the size, stopped at the screen's edges.
QRectF moveTo(const QRectF& start, QPointF origin, QSizeF bounds);
// Rounds outwards to whole points, as an integral rectangle.
QRectF integral(const QRectF& rect);

struct HoverLayout {
    QRectF size;   // the size readout
    QRectF start;  // the "Start recording" button
};
HoverLayout hoverLayout(const QRectF& rect, QSizeF textSize, bool resizable, double buttonWidth);
// The size of the readout and button together, as hoverLayout stacks them,
// the readout with room for its chevron.
QSizeF hoverBlockSize(QSizeF textSize, double buttonWidth);
// The rectangle the readout and button of a window are centred on so that
// the pointer can reach them without crossing another window: the window
// itself when the block at its centre lies wholly in the part of it that is
// seen (its rectangle on the screen less the windows in front), else the
// largest rectangle seen of it, preferring one that holds the block.
QRectF hoverAnchor(const QRectF& rect, const std::vector<QRectF>& inFront, QSizeF bounds, QSizeF block);

// The pill of the area's size label: 8 points above the area, or inside its
// top edge when the screen has no room above.
QRectF labelPill(const QRectF& area, QSizeF textSize);

// Where the region panel of the size it is drawn at goes: right of the
// area, below, above (and above its label), left, else inside near its
// bottom edge; the bottom 130 points stay free for the bar, also inside the
// area. A place outside the area never covers the area, its handles or its
// label.
QPointF panelOrigin(QSizeF panel, const QRectF& area, QSizeF bounds, const QRectF& label = QRectF());

} // namespace ostrel::selection
