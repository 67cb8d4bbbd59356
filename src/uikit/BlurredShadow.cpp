/*
 * Has the caller's shape painted into an alpha-only mask, softens the mask with three box blurs
 * along rows and columns, then tints it with the shadow colour. Area and blur are given in the
 * painter's units while the mask is in device pixels, so both are scaled by the pixel ratio on the
 * way. drawBlurredShadow builds the picture and draws it at once; blurredShadowImage hands it out
 * with its corner.
 */
#include "uikit/BlurredShadow.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ostrel {

namespace {

// Box widths whose three passes in a row come closest to a Gaussian of
// deviation sigma.
std::vector<int> boxesFor(double sigma)
{
    // A box of width w has variance (w * w - 1) / 12 and the three passes add up, which gives this
    // width. For sigma 5 it is about 10.05, so lower becomes 9 and upper 11, m rounds from 1.5 to
    // 2, and the boxes are 9, 9 and 11.
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    // Odd widths keep a box centred on its pixel, so the blur does not shift the shadow.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = std::round((12 * sigma * sigma - 3 * lower * lower - 4 * 3 * lower - 3 * 3) / (-4.0 * lower - 4));
    std::vector<int> sizes;
    for (int i = 0; i < 3; ++i)
        sizes.push_back(i < m ? lower : upper);
    return sizes;
}

// One running-sum box pass over a line of `count` values `stride` apart.
void boxLine(uchar* line, int count, int stride, int radius, std::vector<int>& scratch)
{
    // The results go back into the line itself, so the sums read from this copy; otherwise blurred
    // values would enter later sums.
    scratch.assign(std::size_t(count), 0);
    for (int i = 0; i < count; ++i)
        scratch[std::size_t(i)] = line[i * stride];
    const int width = 2 * radius + 1;
    int sum = 0;
    // Starts with the window of position -1, which the first step below moves to 0. Places beyond
    // either end count as 0.
    for (int i = -radius - 1; i < radius; ++i)
        sum += (i >= 0 && i < count) ? scratch[std::size_t(i)] : 0;
    for (int i = 0; i < count; ++i) {
        const int in = i + radius;
        const int out = i - radius - 1;
        sum += (in < count) ? scratch[std::size_t(in)] : 0;
        sum -= (out >= 0) ? scratch[std::size_t(out)] : 0;
        // Half the width is added to round to nearest.
        line[i * stride] = uchar((sum + width / 2) / width);
    }
}

void blurAlpha(QImage& mask, double sigma)
{
    if (sigma <= 0)
        return;
    std::vector<int> scratch;
    for (int size : boxesFor(sigma)) {
        const int radius = (size - 1) / 2;
        for (int y = 0; y < mask.height(); ++y)
            boxLine(mask.scanLine(y), mask.width(), 1, radius, scratch);
        // A column steps by bytesPerLine, since rows may be padded beyond the width.
        for (int x = 0; x < mask.width(); ++x)
            boxLine(mask.bits() + x, mask.height(), int(mask.bytesPerLine()), radius, scratch);
    }
}

} // namespace

QImage blurredShadowImage(const QRectF& area, double blur, const QColor& colour, double pixelRatio,
                          QPainter::RenderHints hints, const std::function<void(QPainter&)>& shape,
                          QPointF& topLeft)
{
    // Three deviations: blur 10 has sigma 5 and reaches 15 outwards.
    const double reach = std::ceil(blur * 1.5);
    const QRectF grown = area.adjusted(-reach, -reach, reach, reach).toAlignedRect();
    topLeft = grown.topLeft();
    if (grown.isEmpty())
        return {};
    const QSize pixels = (grown.size() * pixelRatio).toSize();
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The scope ends this painter before the blur edits the pixels directly.
        QPainter onMask(&mask);
        onMask.setRenderHints(hints);
        onMask.scale(pixelRatio, pixelRatio);
        onMask.translate(-grown.topLeft());
        shape(onMask);
    }
    blurAlpha(mask, blur / 2 * pixelRatio);
    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter tint(&shadow);
        tint.drawImage(0, 0, mask);
        // Keeps the mask's coverage and takes the colour from the fill, whose own alpha scales it.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(shadow.rect(), colour);
    }
    shadow.setDevicePixelRatio(pixelRatio);
    return shadow;
}

void drawBlurredShadow(QPainter& painter, const QRectF& area, double blur, const QColor& colour,
                       const std::function<void(QPainter&)>& shape)
{
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QPointF topLeft;
    const QImage shadow = blurredShadowImage(area, blur, colour, ratio, painter.renderHints(), shape, topLeft);
    if (!shadow.isNull())
        painter.drawImage(topLeft, shadow);
}

} // namespace ostrel
