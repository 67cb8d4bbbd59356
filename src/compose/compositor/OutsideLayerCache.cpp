/*
 * Compares each frame's outside with the last one's and answers with a step. For an unchanging
 * look the answers run draw, fill, copy; any difference goes back to draw and drops the filled
 * state. The move from fill to copy happens only when the caller reports filled(), so until then
 * each like frame gets fill again.
 */
#include "compose/compositor/OutsideLayerCache.h"

namespace ostrel {

// Works by exclusion: a field not reset here counts as shaping the outside, so a field added to
// the record causes extra redraws rather than stale pixels.
Uniforms OutsideLayerCache::shapeOf(const Uniforms& u)
{
    const Uniforms plain;
    Uniforms shape = u;
    shape.frameColor = plain.frameColor;
    shape.cropOrigin = plain.cropOrigin;
    shape.cropSize = plain.cropSize;
    shape.contentInset = plain.contentInset;
    shape.maskCount = plain.maskCount;
    shape.maskDim = plain.maskDim;
    shape.videoSize = plain.videoSize;
    for (int slot = 0; slot < 4; ++slot) {
        shape.maskRect[slot] = plain.maskRect[slot];
        shape.maskParams[slot] = plain.maskParams[slot];
    }
    shape.videoP3ToSrgb = plain.videoP3ToSrgb;
    shape.glareAmount = plain.glareAmount;
    shape.tiltR1 = plain.tiltR1;
    shape.tiltR2 = plain.tiltR2;
    shape.glareLight = plain.glareLight;
    // The eye's place (the tilt's w components) only lights the glare.
    shape.tiltInv0.w = plain.tiltInv0.w;
    shape.tiltInv1.w = plain.tiltInv1.w;
    shape.tiltInv2.w = plain.tiltInv2.w;
    return shape;
}

OutsideLayerCache::Step OutsideLayerCache::step(const Uniforms& uniforms, QSize targetSize,
                                                const GpuTextureRef& background)
{
    const Uniforms shape = shapeOf(uniforms);
    const unsigned revision = background ? background->revision() : 0;
    // The revision catches new content uploaded into the same texture, which the reference alone
    // would not show.
    const bool same = seen_ && shape == shape_ && targetSize == size_ && background == background_
                   && revision == backgroundRevision_;
    if (!same) {
        shape_ = shape;
        size_ = targetSize;
        background_ = background;
        backgroundRevision_ = revision;
        seen_ = true;
        filled_ = false;
        return Step::draw;
    }
    return filled_ ? Step::copy : Step::fill;
}

void OutsideLayerCache::forget()
{
    *this = OutsideLayerCache();
}

} // namespace ostrel
