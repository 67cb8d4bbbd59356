/*
 * Turns the mask slots of a record into pixel rectangles, in two separate spaces. For the target,
 * each box is grown by its feather, carried through the card's projection, clipped and merged with
 * the boxes it overlaps. For the video, the blur masks' boxes are scaled straight to its pixels
 * without projection. Both walk the same clamped slot count.
 */
#include "compose/compositor/MaskAreas.h"

#include "compose/compositor/CardProjection.h"
#include "compose/compositor/RectArithmetic.h"
#include "compose/compositor/SceneConstants.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

// A mask's box with its feather, in target pixels (GL rows): the bounds of
// its corners as the card shows them, or the whole target when the card is
// seen edge-on there.
QRect maskBounds(const Uniforms& u, const SceneConstants& k, const CardProjection& projection, int slot, QSize size)
{
    const Float4 rect = u.maskRect[slot];
    const Float4 params = u.maskParams[slot];
    // Half the feather, taken as at least 1, plus one video pixel: a feather of 8 gives 5. The
    // lines below divide it by the video size, since the box itself is in fractions of the
    // picture.
    const double reach = std::max(params.y, 1.0f) * 0.5 + 1;
    const double left = rect.x - rect.z - reach / std::max(1.0f, u.videoSize.x);
    const double right = rect.x + rect.z + reach / std::max(1.0f, u.videoSize.x);
    const double top = rect.y - rect.w - reach / std::max(1.0f, u.videoSize.y);
    const double bottom = rect.y + rect.w + reach / std::max(1.0f, u.videoSize.y);
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (double x : {left, right}) {
        for (double y : {top, bottom}) {
            QPointF point;
            // Undoes contentMap (UV = q * xy + zw) to get the card offset of this corner before
            // projecting it.
            if (!projection.toTarget((x - k.contentMap.z) / k.contentMap.x, (y - k.contentMap.w) / k.contentMap.y, point))
                return QRect(QPoint(0, 0), size);
            minX = std::min(minX, point.x());
            maxX = std::max(maxX, point.x());
            minY = std::min(minY, point.y());
            maxY = std::max(maxY, point.y());
        }
    }
    // QRect's two corners are both inside it; the extra two pixels on each side leave room for
    // rounding.
    const QRect bounds(QPoint(int(std::floor(minX)) - 2, int(std::floor(minY)) - 2),
                       QPoint(int(std::ceil(maxX)) + 2, int(std::ceil(maxY)) + 2));
    return bounds.intersected(QRect(QPoint(0, 0), size));
}

} // namespace

int maskSlotCount(const Uniforms& u)
{
    // Rounds before clamping, so 2.6 means three slots and 7 means four.
    return std::clamp(int(std::lround(u.maskCount)), 0, 4);
}

void absorb(MaskArea& into, const MaskArea& other)
{
    into.bounds |= other.bounds;
    into.slotBits |= other.slotBits;
}

std::vector<MaskArea> maskAreas(const Uniforms& u, QSize size)
{
    const SceneConstants k = SceneConstants::from(u);
    const CardProjection projection(u, size);
    std::vector<MaskArea> areas;
    for (int slot = 0; slot < maskSlotCount(u); ++slot) {
        const QRect bounds = maskBounds(u, k, projection, slot, size);
        if (!bounds.isEmpty())
            areas.push_back({bounds, 1u << slot});
    }
    // Merging can chain: if slots 0 and 2 each overlap only slot 1, all three end in one area with
    // slotBits 0b111.
    mergeOverlapping(areas);
    return areas;
}

std::vector<QRect> blurMaskVideoBoxes(const Uniforms& u, QSize size)
{
    std::vector<QRect> boxes;
    for (int slot = 0; slot < maskSlotCount(u); ++slot) {
        const Float4 rect = u.maskRect[slot];
        // Skips slots that are not blur masks (z below 0.5) and those with no opacity.
        if (u.maskParams[slot].z < 0.5f || u.maskParams[slot].w <= 0)
            continue;
        // For centre 0.5, half width 0.1, feather 4 and a video 1000 wide, reach is 4 and the box
        // runs from about 396 to 604.
        const double reach = std::max(u.maskParams[slot].y, 1.0f) * 0.5 + 2;
        const QRectF box(QPointF((rect.x - rect.z) * size.width() - reach, (rect.y - rect.w) * size.height() - reach),
                         QPointF((rect.x + rect.z) * size.width() + reach, (rect.y + rect.w) * size.height() + reach));
        if (const QRect region = box.toAlignedRect().intersected(QRect(QPoint(0, 0), size)); !region.isEmpty())
            boxes.push_back(region);
    }
    return boxes;
}

} // namespace ostrel
