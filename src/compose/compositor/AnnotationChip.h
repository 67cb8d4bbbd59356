#pragma once
// Places an annotation's text sprite on the canvas: the chip is scaled with
// the canvas height (a sprite's 59-pixel line is 5 % of the canvas height at
// size 1) and the card animation's scale, and positioned so that the edge the
// anchors name lies at the item's point.
#include "compose/composer/FrameComposerResults.h"
#include "compose/composer/OverlayDraw.h"

#include <QSize>
#include <QSizeF>

namespace ostrel {

struct AnnotationChip {
    static QSizeF size(const AnnotationItem& item, QSizeF canvasSize, QSize spriteSize);
    static QPointF origin(const AnnotationItem& item, QSizeF chipSize);
    static OverlayDraw overlay(const AnnotationItem& item, QSizeF canvasSize, const GpuTextureRef& texture,
                               QSize spriteSize);
};

} // namespace ostrel
