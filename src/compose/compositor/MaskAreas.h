#pragma once
// Where a record's masks can change a pixel, worked out on the CPU so that
// the compositor runs the mask code only there. The record should be
// sanitized (GlCompositor::sanitized) first.

#include "compose/composer/Uniforms.h"

#include <QRect>
#include <QSize>

#include <vector>

namespace ostrel {

// The mask slots in use (the record's count, within 0…4).
int maskSlotCount(const Uniforms& uniforms);

// A part of the target that masks reach, with the slots that reach it.
struct MaskArea {
    QRect bounds;
    unsigned slotBits = 0; // bit i: slot i's bounds lie within
};
inline const QRect& boundsOf(const MaskArea& area) { return area.bounds; }
void absorb(MaskArea& into, const MaskArea& other);

// Each mask's bounds as the card shows it, feather included, in target
// pixels (GL rows); overlapping ones merged, so that every pixel a slot
// reaches lies in the one area that names it.
std::vector<MaskArea> maskAreas(const Uniforms& uniforms, QSize targetSize);

// The boxes of the blur masks in the video's own pixels (rows from the
// picture's top), with the feather and a texel for the bilinear read: all
// of the blurred video that a frame reads. Each on its own, unmerged.
std::vector<QRect> blurMaskVideoBoxes(const Uniforms& uniforms, QSize videoSize);

} // namespace ostrel
