#include "uikit/SoftShadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ostrel {

namespace {

// One pass of a box blur along rows (or, with `stride` the row length, along
// columns) of premultiplied pixels, each of the four bytes apart.
void boxBlur(uchar* bits, int count, int length, int step, int stride, int halfWidth)
{
    if (halfWidth <= 0)
        return;
    const int width = 2 * halfWidth + 1;
    std::vector<int> line(std::size_t(length) * 4);
    for (int line0 = 0; line0 < count; ++line0) {
        uchar* start = bits + std::ptrdiff_t(line0) * stride;
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < 4; ++c)
                line[std::size_t(i) * 4 + std::size_t(c)] = start[std::ptrdiff_t(i) * step + c];
        int sums[4] = {0, 0, 0, 0};
        // Outside the image is clear: the window starts with the first
        // halfWidth pixels in it.
        for (int i = 0; i < std::min(halfWidth, length); ++i)
            for (int c = 0; c < 4; ++c)
                sums[c] += line[std::size_t(i) * 4 + std::size_t(c)];
        for (int i = 0; i < length; ++i) {
            const int enter = i + halfWidth;
            const int leave = i - halfWidth - 1;
            for (int c = 0; c < 4; ++c) {
                if (enter < length)
                    sums[c] += line[std::size_t(enter) * 4 + std::size_t(c)];
                if (leave >= 0)
                    sums[c] -= line[std::size_t(leave) * 4 + std::size_t(c)];
                start[std::ptrdiff_t(i) * step + c] = uchar((sums[c] + width / 2) / width);
            }
        }
    }
}

} // namespace

SoftShadow::SoftShadow(QColor colour, qreal radius, QPointF offset)
    : colour_(colour)
    , radius_(radius)
    , offset_(offset)
{
}

int SoftShadow::reach() const
{
    // Three standard deviations hold all but a trace of the blur.
    return int(std::ceil(3 * radius_ / 2));
}

void SoftShadow::paint(QPainter& painter, const QRectF& shape, qreal cornerRadius)
{
    if (shape.isEmpty() || colour_.alpha() == 0)
        return;
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int margin = reach();
    if (cache_.isNull() || cachedSize_ != shape.size() || cachedCorner_ != cornerRadius || cachedScale_ != scale) {
        const QSizeF logical = shape.size() + QSizeF(2 * margin, 2 * margin);
        QImage image(QSize(int(std::ceil(logical.width() * scale)), int(std::ceil(logical.height() * scale))),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter silhouette(&image);
            silhouette.setRenderHint(QPainter::Antialiasing);
            silhouette.scale(scale, scale);
            QPainterPath path;
            path.addRoundedRect(QRectF(QPointF(margin, margin), shape.size()), cornerRadius, cornerRadius);
            QColor opaque = colour_;
            opaque.setAlpha(255);
            silhouette.fillPath(path, opaque);
        }
        // Three box blurs in a row come within a few percent of a Gaussian;
        // each box's width follows from the standard deviation.
        const double sigma = radius_ / 2 * scale;
        const int halfWidth = int(std::lround((std::sqrt(12 * sigma * sigma / 3 + 1) - 1) / 2));
        uchar* bits = image.bits();
        const int rowBytes = int(image.bytesPerLine());
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(bits, image.height(), image.width(), 4, rowBytes, halfWidth);
            boxBlur(bits, image.width(), image.height(), rowBytes, 4, halfWidth);
        }
        image.setDevicePixelRatio(scale);
        cache_ = image;
        cachedSize_ = shape.size();
        cachedCorner_ = cornerRadius;
        cachedScale_ = scale;
    }
    painter.save();
    painter.setOpacity(painter.opacity() * colour_.alphaF());
    painter.drawImage(shape.topLeft() + offset_ - QPointF(margin, margin), cache_);
    painter.restore();
}

} // namespace ostrel
