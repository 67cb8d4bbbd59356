/*
 * Samples an easing function at evenly spaced steps and strokes the samples as a polyline. The
 * widget paints through the same static functions that other painting code can call directly.
 */
#include "uikit/EasingGlyph.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ostrel {

EasingGlyph::EasingGlyph(Curve curve, QColor tint, QWidget* parent)
    : QWidget(parent)
    , curve_(std::move(curve))
    , tint_(std::move(tint))
{
    setFixedSize(glyphSize);
}

void EasingGlyph::setCurve(Curve curve)
{
    curve_ = std::move(curve);
    update();
}

void EasingGlyph::setTint(const QColor& tint)
{
    tint_ = tint;
    update();
}

std::vector<QPointF> EasingGlyph::points(const Curve& curve, const QRectF& rect)
{
    std::vector<QPointF> result;
    result.reserve(25);
    for (int i = 0; i <= 24; ++i) {
        const double t = i / 24.0;
        // An empty function draws as the straight line, as does a single sample that is not
        // finite.
        double f = curve ? curve(t) : t;
        if (!std::isfinite(f))
            f = t;
        // Flips y and leaves a margin for overshoot: in a height of 13, value 0 lands at 11.5 and
        // value 1 at 1.5.
        result.emplace_back(rect.left() + t * rect.width(), rect.top() + rect.height() * (1 - (f + 0.15) / 1.3));
    }
    return result;
}

void EasingGlyph::paint(QPainter& painter, const QRectF& rect, const Curve& curve, const QColor& tint)
{
    const std::vector<QPointF> line = points(curve, rect);
    QPainterPath path(line.front());
    for (std::size_t i = 1; i < line.size(); ++i)
        path.lineTo(line[i]);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(tint, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.restore();
}

void EasingGlyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), curve_, tint_);
}

} // namespace ostrel

#include "moc_EasingGlyph.cpp"
