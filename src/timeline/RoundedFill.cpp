/*
 * Snaps the rectangle to device pixels, finds or draws an image of the rounded ends for that
 * height, radius, colour and pixel ratio, then paints the left end, the right end and the middle
 * between them. The image cache is static and shared by all calls. Transforms beyond a translation
 * and radii that round to zero leave early and never reach the cache.
 */
#include "timeline/RoundedFill.h"

#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

// A whole rounded rectangle 2 × radius wide (plus one middle column), in
// device pixels; its left and right halves are the two ends of a block.
const QImage& ends(int heightPx, int radiusPx, QRgb color, qreal ratio)
{
    static QHash<QString, QImage> cache;
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(heightPx).arg(radiusPx).arg(color, 0, 16).arg(ratio);
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    // The extra column keeps the ends apart: with a radius of 10 the image is 21 wide, the ends
    // being columns 0–9 and 11–20.
    QImage image(2 * radiusPx + 1, heightPx, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is copied into the cache.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(color));
        painter.drawRoundedRect(QRectF(0, 0, image.width(), heightPx), radiusPx, radiusPx);
    }
    // Clearing or inserting can invalidate references returned earlier, so a caller may use its
    // image only until the next call.
    if (cache.size() >= 256)
        cache.clear();
    return *cache.insert(key, image);
}

} // namespace

void RoundedFill::fill(QPainter& painter, const QRectF& rect, double radius, const QColor& color)
{
    // The negated comparisons also turn away NaN sizes.
    if (!(rect.width() > 0) || !(rect.height() > 0) || color.alpha() == 0)
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform& transform = painter.worldTransform();
    // Only plain translations keep device pixels aligned; anything else is
    // drawn as a path.
    if (transform.type() > QTransform::TxTranslate) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(rect, radius, radius);
        return;
    }
    // Rounding happens with the translation added, which is then taken off again. At ratio 2
    // without translation, 10.3 becomes 21 / 2 = 10.5.
    const auto snap = [ratio](double v) { return std::round(v * ratio) / ratio; };
    const double left = snap(rect.left() + transform.dx()) - transform.dx();
    const double right = snap(rect.right() + transform.dx()) - transform.dx();
    const double top = snap(rect.top() + transform.dy()) - transform.dy();
    const double bottom = snap(rect.bottom() + transform.dy()) - transform.dy();
    const int heightPx = int(std::lround((bottom - top) * ratio));
    const int widthPx = int(std::lround((right - left) * ratio));
    if (heightPx <= 0 || widthPx <= 0)
        return;
    // A corner is never rounder than half the block, as with a path.
    const int radiusPx = std::min({int(std::lround(radius * ratio)), heightPx / 2, (widthPx - 1) / 2});
    // The width bound leaves at least one middle pixel: 9 pixels allow a radius of 4, while 1 or 2
    // pixels allow none.
    if (radiusPx <= 0) {
        painter.fillRect(QRectF(left, top, right - left, bottom - top), color);
        return;
    }
    const QImage& image = ends(heightPx, radiusPx, QColor(color).rgba(), ratio);
    const double r = radiusPx / ratio;
    const double h = heightPx / ratio;
    painter.drawImage(QRectF(left, top, r, h), image, QRectF(0, 0, radiusPx, heightPx));
    painter.drawImage(QRectF(right - r, top, r, h), image, QRectF(radiusPx + 1, 0, radiusPx, heightPx));
    painter.fillRect(QRectF(left + r, top, right - left - 2 * r, h), color);
}

} // namespace ostrel
