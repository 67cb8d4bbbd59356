/*
 * Computes the rectangles and points used in picking an area. Nothing is kept between calls, so a
 * drag is worked out afresh from its start each time. resize, setField and applyAspect share a
 * pattern: derive a size, cap it with capToBounds, then slide the origin back with clampOrigin;
 * the size comes first because the allowed origin depends on it. For windows, hoverAnchor finds a
 * visible spot that hoverLayout is then centred on; for areas, labelPill gives a rectangle that
 * panelOrigin avoids.
 */
#include "captureflow/SelectionGeometry.h"

#include <QRegion>

#include <algorithm>
#include <cmath>

namespace ostrel::selection {

namespace {

// The far limit is applied last and wins: value 900 with size 300 in extent 1000 gives 700. A size
// above the extent gives a negative origin, so sizes have to be capped before this call.
double clampOrigin(double value, double size, double extent)
{
    return std::min(std::max(value, 0.0), extent - size);
}

// Caps a size to the screen keeping its ratio (when there is one).
QSizeF capToBounds(QSizeF size, std::optional<double> ratio, QSizeF bounds)
{
    double w = size.width();
    double h = size.height();
    if (!ratio) {
        return {std::min(w, bounds.width()), std::min(h, bounds.height())};
    }
    // Width is capped first, then height; the second step can only narrow the width further, so
    // both sides fit at the end. At 16:9, 2000 × 1125 in 1600 × 800 becomes 1600 × 900, then about
    // 1422 × 800.
    if (w > bounds.width()) {
        w = bounds.width();
        h = w / *ratio;
    }
    if (h > bounds.height()) {
        h = bounds.height();
        w = h * *ratio;
    }
    return {w, h};
}

} // namespace

QRectF integral(const QRectF& rect)
{
    const QRectF r = rect.normalized();
    const double left = std::floor(r.left());
    const double top = std::floor(r.top());
    const double right = std::ceil(r.right());
    const double bottom = std::ceil(r.bottom());
    return {left, top, right - left, bottom - top};
}

QRectF defaultRect(QSizeF bounds, std::optional<double> ratio)
{
    const double w = std::min(bounds.width() * 0.5, 800.0);
    const double h = w / ratio.value_or(16.0 / 9.0);
    return {(bounds.width() - w) * 0.5, (bounds.height() - h) * 0.5, w, h};
}

// Edges and corners are tried before the inside, so a point just within an edge resizes instead of
// moving. Left and top win where an area is so small that opposite edges are both within
// tolerance.
std::optional<Grip> gripAt(QPointF p, const QRectF& r)
{
    const double t = gripTolerance;
    int cx = 0;
    int cy = 0;
    if (std::abs(p.x() - r.left()) < t)
        cx = -1;
    else if (std::abs(p.x() - r.right()) < t)
        cx = 1;
    if (std::abs(p.y() - r.top()) < t)
        cy = -1;
    else if (std::abs(p.y() - r.bottom()) < t)
        cy = 1;
    // The tests above measure the distance to endless lines, so a hit on one axis alone must also
    // lie along that side. For an area from y 100 to 400, a point on the left line at y 600 is no
    // grip.
    if (cx != 0 && cy == 0 && !(r.top() - t <= p.y() && p.y() <= r.bottom() + t))
        cx = 0;
    if (cx == 0 && cy != 0 && !(r.left() - t <= p.x() && p.x() <= r.right() + t))
        cy = 0;
    if (cx != 0 || cy != 0)
        return Grip{cx, cy, false};
    if (r.adjusted(-t, -t, t, t).contains(p))
        return Grip{0, 0, true};
    return std::nullopt;
}

QRectF rectFrom(QPointF a, QPointF b, std::optional<double> ratio, QSizeF bounds)
{
    double dx = b.x() - a.x();
    double dy = b.y() - a.y();
    if (ratio) {
        // The larger demand wins, so the pointer stays inside: at 16:9, dx 160 and dy 50 give g
        // 90, and dy becomes 90. copysign keeps the direction of the drag.
        const double g = std::abs(dx) / *ratio;
        if (g >= std::abs(dy))
            dy = std::copysign(g, dy);
        else
            dx = std::copysign(std::abs(dy) * *ratio, dx);
        // The locked shape may reach beyond the screen: shrink it towards the
        // anchor until it fits, keeping the ratio.
        const double roomX = dx < 0 ? a.x() : bounds.width() - a.x();
        const double roomY = dy < 0 ? a.y() : bounds.height() - a.y();
        double factor = 1;
        if (std::abs(dx) > roomX && dx != 0)
            factor = std::min(factor, roomX / std::abs(dx));
        if (std::abs(dy) > roomY && dy != 0)
            factor = std::min(factor, roomY / std::abs(dy));
        dx *= factor;
        dy *= factor;
    }
    // Without a ratio nothing is capped here: the caller has to keep both points on the screen,
    // and to deal with a result below minimumSide.
    return QRectF(a.x(), a.y(), dx, dy).normalized();
}

// Works from s, the area as it was at the press. The size is settled first, by minimum, ratio and
// caps; the origin is then rebuilt from the side opposite the grip, since the final size may no
// longer reach the pointer.
QRectF resize(const Grip& grip, QPointF p, const QRectF& s, std::optional<double> ratio, QSizeF bounds)
{
    double x = s.left();
    double y = s.top();
    double w = s.width();
    double h = s.height();
    if (grip.cx == -1) {
        x = p.x();
        w = s.right() - p.x();
    } else if (grip.cx == 1) {
        w = p.x() - s.left();
    }
    if (grip.cy == -1) {
        y = p.y();
        h = s.bottom() - p.y();
    } else if (grip.cy == 1) {
        h = p.y() - s.top();
    }
    w = std::max(w, minimumSide);
    h = std::max(h, minimumSide);
    if (ratio) {
        if (grip.cx != 0 && grip.cy == 0)
            h = w / *ratio;
        else if (grip.cx == 0 && grip.cy != 0)
            w = h * *ratio;
        else
            h = w / *ratio;
        // Never beyond the screen: cap the size keeping the ratio, and never
        // below the minimum on either side.
        const QSizeF capped = capToBounds({w, h}, ratio, bounds);
        w = capped.width();
        h = capped.height();
        // Raising one side only enlarges the other, so the second step cannot undo the first. At
        // 16:9 a width of 24 means a height of 13.5, so the height goes to 24 and the width to
        // about 42.7.
        if (w < minimumSide) {
            w = minimumSide;
            h = w / *ratio;
        }
        if (h < minimumSide) {
            h = minimumSide;
            w = h * *ratio;
        }
        // A locked drag of one edge changes the other dimension too, and that change spreads
        // evenly about the middle; a top corner holds the bottom edge instead.
        if (grip.cx != 0 && grip.cy == 0)
            y = s.center().y() - h / 2;
        else if (grip.cx == 0 && grip.cy != 0)
            x = s.center().x() - w / 2;
        else if (grip.cy == -1)
            y = s.bottom() - h;
    }
    if (grip.cx == -1) {
        // Stops the left edge short of the right one: with the right at 500 and the pointer at
        // 490, x is 476 and the width 24. Under a ratio x follows from the final width.
        x = std::min(s.right() - minimumSide, x);
        if (ratio)
            x = s.right() - w;
        else
            w = s.right() - x;
    } else if (grip.cx == 1) {
        x = s.left();
    }
    if (grip.cy == -1) {
        y = std::min(s.bottom() - minimumSide, y);
        if (ratio)
            y = s.bottom() - h;
        else
            h = s.bottom() - y;
    } else if (grip.cy == 1) {
        y = s.top();
    }
    if (!ratio) {
        w = std::min(w, bounds.width());
        h = std::min(h, bounds.height());
    }
    x = clampOrigin(x, w, bounds.width());
    y = clampOrigin(y, h, bounds.height());
    return {x, y, w, h};
}

// A typed position changes the origin alone; a typed size also changes the other side under a
// ratio. At scale 2 and 16:9, a width of 1280 pixels is 640 points and makes the height 360. The
// scale must not be zero.
QRectF setField(std::optional<QRectF> selection, RectField field, double pixels, double scale,
                std::optional<double> ratio, QSizeF bounds)
{
    const double v = pixels / scale;
    QRectF r = selection.value_or(defaultRect(bounds, ratio));
    const double m = std::max(minimumSide, v);
    double x = r.left();
    double y = r.top();
    double w = r.width();
    double h = r.height();
    switch (field) {
    case RectField::X:
        x = v;
        break;
    case RectField::Y:
        y = v;
        break;
    case RectField::Width:
        w = m;
        if (ratio)
            h = m / *ratio;
        break;
    case RectField::Height:
        h = m;
        if (ratio)
            w = m * *ratio;
        break;
    }
    const bool sizeField = field == RectField::Width || field == RectField::Height;
    const QSizeF capped = capToBounds({w, h}, sizeField ? ratio : std::nullopt, bounds);
    w = capped.width();
    h = capped.height();
    x = clampOrigin(x, w, bounds.width());
    y = clampOrigin(y, h, bounds.height());
    return integral({x, y, w, h});
}

std::optional<QRectF> restore(const QRectF& r, QSizeF bounds)
{
    const double w = std::min(std::max(r.width(), minimumSide), bounds.width());
    const double h = std::min(std::max(r.height(), minimumSide), bounds.height());
    if (w < minimumSide || h < minimumSide)
        return std::nullopt;
    const double x = clampOrigin(r.left(), w, bounds.width());
    const double y = clampOrigin(r.top(), h, bounds.height());
    return integral({x, y, w, h});
}

QRectF applyAspect(const QRectF& s, double ratio, QSizeF bounds)
{
    const QSizeF size = capToBounds({s.width(), s.width() / ratio}, ratio, bounds);
    const double y = s.center().y() - size.height() / 2;
    return {clampOrigin(s.left(), size.width(), bounds.width()), clampOrigin(y, size.height(), bounds.height()),
            size.width(), size.height()};
}

QRectF moveTo(const QRectF& start, QPointF origin, QSizeF bounds)
{
    return {clampOrigin(origin.x(), start.width(), bounds.width()),
            clampOrigin(origin.y(), start.height(), bounds.height()), start.width(), start.height()};
}

HoverLayout hoverLayout(const QRectF& r, QSizeF text, bool resizable, double buttonWidth)
{
    const double tw = std::ceil(text.width());
    const double th = std::ceil(text.height());
    const double extra = resizable ? 22 : 0;
    // Text, a gap of 14 and a button 38 high are centred as one block. Text 30 high around y 300
    // makes 82 in all, so the text starts at 259 and the button at 303.
    const double y0 = r.center().y() - (th + 14 + 38) / 2;
    HoverLayout layout;
    layout.size = integral({r.center().x() - (tw + extra) / 2, y0, tw + extra, th});
    const double bw = std::ceil(buttonWidth) + 40;
    layout.start = integral({r.center().x() - bw / 2, y0 + th + 14, bw, 38});
    return layout;
}

// The 22, 40, 14 and 38 repeat those in hoverLayout; change both together, or hoverAnchor will
// judge the room for a block of another size than the one drawn.
QSizeF hoverBlockSize(QSizeF text, double buttonWidth)
{
    return {std::max(std::ceil(text.width()) + 22, std::ceil(buttonWidth) + 40), std::ceil(text.height()) + 14 + 38};
}

QRectF hoverAnchor(const QRectF& rect, const std::vector<QRectF>& inFront, QSizeF bounds, QSizeF block)
{
    const QRect onScreen = rect.toAlignedRect().intersected(QRect(QPoint(0, 0), bounds.toSize()));
    QRegion seen(onScreen);
    std::vector<QRect> covering;
    for (const QRectF& front : inFront) {
        const QRect r = front.toAlignedRect();
        if (r.intersects(onScreen)) {
            seen -= r;
            covering.push_back(r);
        }
    }
    const auto holds = [&seen](const QRect& r) { return QRegion(r).subtracted(seen).isEmpty(); };
    const QRectF centred(rect.center() - QPointF(block.width() / 2, block.height() / 2), block);
    if (seen.isEmpty() || holds(centred.toAlignedRect()))
        return rect;
    // The largest seen rectangles have their sides on the window's sides or
    // on those of the windows in front. The search grows with the fourth
    // power of the sides: on a crowded desktop only the sides of the windows
    // hiding most of this one are tried (any rectangle found is still seen
    // whole, as the region holds every window in front).
    constexpr std::size_t mostCovering = 16;
    if (covering.size() > mostCovering) {
        const auto hidden = [&onScreen](const QRect& r) {
            const QRect part = r.intersected(onScreen);
            return (long long)part.width() * part.height();
        };
        std::partial_sort(covering.begin(), covering.begin() + mostCovering, covering.end(),
                          [&hidden](const QRect& a, const QRect& b) { return hidden(a) > hidden(b); });
        covering.resize(mostCovering);
    }
    // Left plus width is used because QRect::right() is one less than the outer side. The first
    // two entries are the limits for the clamps below, so sorting has to wait until the other
    // sides are in.
    std::vector<int> xs{onScreen.left(), onScreen.left() + onScreen.width()};
    std::vector<int> ys{onScreen.top(), onScreen.top() + onScreen.height()};
    for (const QRect& r : covering) {
        xs.push_back(std::clamp(r.left(), xs[0], xs[1]));
        xs.push_back(std::clamp(r.left() + r.width(), xs[0], xs[1]));
        ys.push_back(std::clamp(r.top(), ys[0], ys[1]));
        ys.push_back(std::clamp(r.top() + r.height(), ys[0], ys[1]));
    }
    // Sorted and without duplicates, each pair x0 < x1 has a positive width. With 16 windows at
    // the most there are up to 34 sides per axis, or 561 pairs.
    for (std::vector<int>* edges : {&xs, &ys}) {
        std::sort(edges->begin(), edges->end());
        edges->erase(std::unique(edges->begin(), edges->end()), edges->end());
    }
    QRect best;
    bool bestHoldsBlock = false;
    long long bestArea = 0;
    for (std::size_t x0 = 0; x0 < xs.size(); ++x0) {
        for (std::size_t x1 = x0 + 1; x1 < xs.size(); ++x1) {
            for (std::size_t y0 = 0; y0 < ys.size(); ++y0) {
                for (std::size_t y1 = y0 + 1; y1 < ys.size(); ++y1) {
                    const QRect candidate(xs[x0], ys[y0], xs[x1] - xs[x0], ys[y1] - ys[y0]);
                    const bool holdsBlock = candidate.width() >= block.width() && candidate.height() >= block.height();
                    const long long area = (long long)candidate.width() * candidate.height();
                    // Holding the block outranks area; within one rank only a larger area replaces
                    // the best. This cheap test comes before holds(), which needs region
                    // arithmetic.
                    if (holdsBlock < bestHoldsBlock || (holdsBlock == bestHoldsBlock && area <= bestArea))
                        continue;
                    if (!holds(candidate))
                        continue;
                    best = candidate;
                    bestHoldsBlock = holdsBlock;
                    bestArea = area;
                }
            }
        }
    }
    return best.isEmpty() ? rect : QRectF(best);
}

QRectF labelPill(const QRectF& area, QSizeF text)
{
    // For text 15 high over an area at y 100 this gives 71; the pill is 21 high and ends at 92. An
    // area at y 20 gives −9, so the pill goes inside, at 24.
    double y = area.top() - text.height() - 12 - 2;
    if (y < 0)
        y = area.top() + 4;
    return {area.left(), y, text.width() + 12, text.height() + 6};
}

QPointF panelOrigin(QSizeF panel, const QRectF& s, QSizeF b, const QRectF& label)
{
    const double pw = panel.width();
    const double ph = panel.height();
    const double inset = panelScreenInset;
    const double gap = panelAreaGap;
    const double barZone = 130;
    const double handleRadius = 5;
    const QRectF handles = s.adjusted(-handleRadius, -handleRadius, handleRadius, handleRadius);
    const double xc = b.width() - inset - pw < inset
        ? inset : std::min(b.width() - inset - pw, std::max(inset, s.center().x() - pw / 2));
    const double yc = b.height() - barZone - ph < inset
        ? inset : std::min(b.height() - barZone - ph, std::max(inset, s.center().y() - ph / 2));
    // Besides the screen's limits, a place has to miss the handles, which reach 5 points past the
    // area, and the label. An invalid label, the default argument, is not tested.
    auto fits = [&](QPointF c) {
        const QRectF placed(c, panel);
        return c.x() >= inset && c.x() + pw <= b.width() - inset && c.y() >= inset
            && c.y() + ph <= b.height() - barZone && !placed.intersects(handles)
            && !(label.isValid() && placed.intersects(label));
    };
    const QPointF right(s.right() + gap, yc);
    if (fits(right))
        return right;
    if (xc >= inset) {
        const QPointF below(xc, s.bottom() + gap);
        if (fits(below))
            return below;
        // Above the label where it sits above the area under this place;
        // beside it the area's own top edge is the limit.
        const bool labelUnder = label.isValid() && label.bottom() <= s.top() && label.left() < xc + pw
            && label.right() > xc;
        const double top = labelUnder ? std::min(s.top(), label.top()) : s.top();
        const QPointF above(xc, top - gap - ph);
        if (fits(above))
            return above;
    }
    const QPointF left(s.left() - gap - pw, yc);
    if (fits(left))
        return left;
    // Inside the area, as far from its edges as outside.
    const double x = s.left() + gap > s.right() - gap - pw
        ? s.left() + gap : std::min(s.right() - gap - pw, std::max(s.left() + gap, s.center().x() - pw / 2));
    double y = s.top() + gap > s.bottom() - gap - ph ? s.top() + gap : s.bottom() - gap - ph;
    // An area reaching into the bar's zone would put the panel's lower
    // controls under the bar: it stops above the zone.
    y = std::min(y, std::max(inset, b.height() - barZone - ph));
    return {x, y};
}

} // namespace ostrel::selection
