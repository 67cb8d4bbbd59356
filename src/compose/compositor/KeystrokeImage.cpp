/*
 * Measures the text first, sizes a transparent image to it plus fixed padding, then paints with
 * the same font and flags, so that the drawn text fits the block measured for it.
 */
#include "compose/compositor/KeystrokeImage.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>

namespace ostrel {

namespace {

QFont chipFont()
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(30);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

QImage KeystrokeImage::render(const QString& text, Qt::Alignment alignment, bool light)
{
    const QFont font = chipFont();
    // Any vertical part of the alignment is dropped; without a horizontal part the text goes left.
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask ? alignment & Qt::AlignHorizontal_Mask
                                                                           : Qt::AlignLeft;
    const int flags = int(horizontal) | Qt::AlignTop;
    // Only the size of this result is used: in so wide a box, centred or right-aligned text lands
    // far from the origin.
    const QRectF bounds = QFontMetricsF(font).boundingRect(QRectF(0, 0, 1e6, 1e6), flags, text);
    const double w = std::ceil(text.isEmpty() ? 0.0 : bounds.width());
    const double h = std::ceil(text.isEmpty() ? 0.0 : bounds.height());
    const int width = int(std::ceil(44 + w));
    const int height = int(std::ceil(24 + h));
    if (width <= 0 || height <= 0)
        return {};

    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Empty text still gives an image, 44 × 24 and fully transparent.
    if (text.isEmpty())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(light ? QColor::fromRgbF(0, 0, 0, 0.88f) : QColor::fromRgbF(1, 1, 1, 0.95f));
    painter.drawText(QRectF(22, 12, w, h), flags, text);
    painter.end();
    return image;
}

} // namespace ostrel
