#pragma once
// The scene record of one composed frame: what the scene and resolve passes
// draw the background, the card, its shadow, the cropped and zoomed video, the
// masks, the tilt and the glare from. The frame composer fills a fresh one per
// frame; the compositor uploads it unchanged as the "SceneUniforms" block.
// Canvas positions and sizes are output pixels, origin top-left, y down;
// video UV is 0…1 of the source video, origin top-left. Flags are 1 or 0.

#include "compose/composer/GpuVector.h"

#include <cstddef>

namespace ostrel {

struct alignas(16) Uniforms {
    Float4 bgTop;            // sRGB-encoded gradient colours and alpha
    Float4 bgBottom;
    Float4 frameColor;       // the card's inset band, same encoding
    Float2 canvasSize;
    Float2 frameCenter;      // card centre before the camera zoom
    Float2 frameHalfSize;
    Float2 focus;            // canvas point p is shown at C + (p - focus) * zoom
    Float2 shadowOffset;
    Float2 cropOrigin;       // video UV
    Float2 cropSize;
    Float2 bgUVScale;        // image UV = bgUVOffset + (p / canvasSize) * bgUVScale
    Float2 bgUVOffset;
    float cornerRadius = 0;
    float zoom = 1;
    float shadowOpacity = 0;
    float shadowSoftness = 0.5f;
    float contentInset = 0;  // negative when the card is smaller than the video
    float hasBgImage = 0;
    float bgAngle = 0;       // radians
    float cardAlpha = 1;
    float maskCount = 0;     // valid slots of maskRect/maskParams, 0…4
    float maskDim = 0.55f;
    float bgNone = 0;        // 1: transparent background
    float cornerStyle = 0;   // 1 continuous, 0 circular
    Float2 videoSize;
    Float4 maskRect[4];      // centre x, y, half width, half height (video UV)
    Float4 maskParams[4];    // corner radius, feather (video px), mode (1 blur), opacity
    float linearBlend = 0;
    float videoP3ToSrgb = 0;
    float tiltOn = 0;
    float glareAmount = 0;
    Float4 tiltInv0{1, 0, 0, 0};  // inverse tilt columns; w carries glare inputs
    Float4 tiltInv1{0, 1, 0, 0};
    Float4 tiltInv2{0, 0, 1, 0};
    Float4 tiltR1{1, 0, 0, 1};
    Float4 tiltR2{0, 1, 0, 0};
    Float4 glareLight{-0.45f, -0.65f, 0.62f, 28};
    Float4 shadowTint;       // rgb tint, w spread in canvas pixels

    friend bool operator==(const Uniforms&, const Uniforms&) = default;
};

static_assert(sizeof(Uniforms) == 432 && alignof(Uniforms) == 16);
static_assert(offsetof(Uniforms, bgTop) == 0);
static_assert(offsetof(Uniforms, bgBottom) == 16);
static_assert(offsetof(Uniforms, frameColor) == 32);
static_assert(offsetof(Uniforms, canvasSize) == 48);
static_assert(offsetof(Uniforms, frameCenter) == 56);
static_assert(offsetof(Uniforms, frameHalfSize) == 64);
static_assert(offsetof(Uniforms, focus) == 72);
static_assert(offsetof(Uniforms, shadowOffset) == 80);
static_assert(offsetof(Uniforms, cropOrigin) == 88);
static_assert(offsetof(Uniforms, cropSize) == 96);
static_assert(offsetof(Uniforms, bgUVScale) == 104);
static_assert(offsetof(Uniforms, bgUVOffset) == 112);
static_assert(offsetof(Uniforms, cornerRadius) == 120);
static_assert(offsetof(Uniforms, zoom) == 124);
static_assert(offsetof(Uniforms, shadowOpacity) == 128);
static_assert(offsetof(Uniforms, shadowSoftness) == 132);
static_assert(offsetof(Uniforms, contentInset) == 136);
static_assert(offsetof(Uniforms, hasBgImage) == 140);
static_assert(offsetof(Uniforms, bgAngle) == 144);
static_assert(offsetof(Uniforms, cardAlpha) == 148);
static_assert(offsetof(Uniforms, maskCount) == 152);
static_assert(offsetof(Uniforms, maskDim) == 156);
static_assert(offsetof(Uniforms, bgNone) == 160);
static_assert(offsetof(Uniforms, cornerStyle) == 164);
static_assert(offsetof(Uniforms, videoSize) == 168);
static_assert(offsetof(Uniforms, maskRect) == 176);
static_assert(offsetof(Uniforms, maskParams) == 240);
static_assert(offsetof(Uniforms, linearBlend) == 304);
static_assert(offsetof(Uniforms, videoP3ToSrgb) == 308);
static_assert(offsetof(Uniforms, tiltOn) == 312);
static_assert(offsetof(Uniforms, glareAmount) == 316);
static_assert(offsetof(Uniforms, tiltInv0) == 320);
static_assert(offsetof(Uniforms, tiltInv1) == 336);
static_assert(offsetof(Uniforms, tiltInv2) == 352);
static_assert(offsetof(Uniforms, tiltR1) == 368);
static_assert(offsetof(Uniforms, tiltR2) == 384);
static_assert(offsetof(Uniforms, glareLight) == 400);
static_assert(offsetof(Uniforms, shadowTint) == 416);

} // namespace ostrel
