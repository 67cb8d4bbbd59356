/*
 * Turns an annotation and its finished text sprite into a chip draw. The size is worked out first,
 * because the origin depends on it: the anchors shift the chip by its whole or half extent.
 */
#include "compose/compositor/AnnotationChip.h"

#include <algorithm>

namespace ostrel {

QSizeF AnnotationChip::size(const AnnotationItem& item, QSizeF canvasSize, QSize spriteSize)
{
    // At canvas height 1080 and both scales 1, k is 54 / 59, so a sprite 118 pixels high becomes
    // 108. Each side is held to at least one pixel.
    const double k = item.sizeScale * (canvasSize.height() * 0.05) * std::max(0.01, item.scale) / 59.0;
    return {std::max(1.0, k * spriteSize.width()), std::max(1.0, k * spriteSize.height())};
}

QPointF AnnotationChip::origin(const AnnotationItem& item, QSizeF chipSize)
{
    QPointF origin = item.center;
    // Left and top anchors need no shift. For a point at x 500 and a chip 200 wide, the left edge
    // lands at 500, 400 or 300 for left, centre and right.
    if (item.anchorH == AnnotationAnchorH::Center)
        origin.rx() -= chipSize.width() / 2;
    else if (item.anchorH == AnnotationAnchorH::Right)
        origin.rx() -= chipSize.width();
    if (item.anchorV == AnnotationAnchorV::Center)
        origin.ry() -= chipSize.height() / 2;
    else if (item.anchorV == AnnotationAnchorV::Bottom)
        origin.ry() -= chipSize.height();
    return origin;
}

OverlayDraw AnnotationChip::overlay(const AnnotationItem& item, QSizeF canvasSize, const GpuTextureRef& texture,
                                    QSize spriteSize)
{
    const QSizeF chipSize = size(item, canvasSize, spriteSize);
    const QPointF at = origin(item, chipSize);
    OverlayDraw draw;
    draw.kind = OverlayDraw::Kind::chip;
    draw.texture = texture;
    OverlayUniforms& u = draw.uniforms;
    u.canvasSize = {float(canvasSize.width()), float(canvasSize.height())};
    u.origin = {float(at.x()), float(at.y())};
    u.size = {float(chipSize.width()), float(chipSize.height())};
    u.opacity = float(item.opacity);
    u.progress = 0;
    u.maskToContent = 1;
    u.linearBlend = 0;
    u.chipRadius = float(item.radius);
    u.chipLight = item.light ? 1 : 0;
    return draw;
}

} // namespace ostrel
