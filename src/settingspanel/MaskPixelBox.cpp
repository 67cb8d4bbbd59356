/*
 * Converts between a mask's fractional centre and size and the pixel edges and sizes shown in the
 * editor. read() and write() are inverses for the edges, and for sizes of at least the minimum;
 * range() supplies the limits for the fields. Only write() needs a usable video size, because it
 * divides by it.
 */
#include "settingspanel/MaskPixelBox.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

bool MaskPixelBox::canMap(QSizeF videoSize)
{
    return std::isfinite(videoSize.width()) && std::isfinite(videoSize.height()) && videoSize.width() > 0 &&
           videoSize.height() > 0;
}

double MaskPixelBox::read(const MaskRegion& mask, MaskPixelField field, QSizeF videoSize)
{
    switch (field) {
    case MaskPixelField::Left:
        // The stored x is the centre, so half the width is taken off first: x 0.5 and w 0.25 in a
        // 1920-wide video give 0.375 × 1920 = 720.
        return (mask.x - mask.w / 2) * videoSize.width();
    case MaskPixelField::Top:
        return (mask.y - mask.h / 2) * videoSize.height();
    case MaskPixelField::Width:
        return mask.w * videoSize.width();
    case MaskPixelField::Height:
        return mask.h * videoSize.height();
    }
    return 0;
}

bool MaskPixelBox::write(MaskRegion& mask, MaskPixelField field, double pixels, QSizeF videoSize)
{
    if (!canMap(videoSize) || !std::isfinite(pixels))
        return false;
    const double W = videoSize.width();
    const double H = videoSize.height();
    switch (field) {
    case MaskPixelField::Left:
        mask.x = mask.w / 2 + pixels / W;
        break;
    case MaskPixelField::Top:
        mask.y = mask.h / 2 + pixels / H;
        break;
    case MaskPixelField::Width: {
        const double w = std::max(minimumMaskSidePx, pixels) / W;
        // Uses the old mask.w to find the left edge, so it must run before mask.w is replaced.
        // With x 0.5, w 0.25 and a new w of 0.5, the edge stays at 0.375 and x becomes 0.625.
        mask.x = (mask.x - mask.w / 2) + w / 2;
        mask.w = w;
        break;
    }
    case MaskPixelField::Height: {
        const double h = std::max(minimumMaskSidePx, pixels) / H;
        mask.y = (mask.y - mask.h / 2) + h / 2;
        mask.h = h;
        break;
    }
    }
    return true;
}

std::pair<double, double> MaskPixelBox::range(MaskPixelField field, QSizeF videoSize)
{
    const bool horizontal = field == MaskPixelField::Left || field == MaskPixelField::Width;
    double upper = horizontal ? videoSize.width() : videoSize.height();
    if (!std::isfinite(upper))
        upper = 0;
    const double lower = (field == MaskPixelField::Width || field == MaskPixelField::Height) ? minimumMaskSidePx : 0;
    // Raises the upper limit when the video is smaller than the minimum: a width of 0 gives 20 to
    // 20 for Width and 0 to 0 for Left.
    return {lower, std::max(lower, upper)};
}

} // namespace ostrel
