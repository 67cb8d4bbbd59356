#pragma once
// Fills a rounded rectangle of a solid colour the cheap way: the two rounded
// ends come from a small cached image and the straight middle is a plain
// rectangle, all snapped to device pixels. The timeline draws a thousand
// blocks per paint; drawn as antialiased paths each would be rasterised
// anew (and, on large spans, handed to Qt's fill threads), which costs far
// more than the blocks are worth. Main thread only.

#include <QColor>
#include <QRectF>

class QPainter;

namespace ostrel {

class RoundedFill {
public:
    RoundedFill() = delete;

    static void fill(QPainter& painter, const QRectF& rect, double radius, const QColor& color);
};

} // namespace ostrel
