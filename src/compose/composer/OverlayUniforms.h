#pragma once
// The record of one overlay quad (ripple, cursor, dot, camera bubble, chip),
// uploaded unchanged as the "OverlayUniforms" block. The quad's place comes
// from canvasSize, origin and size alone (canvas pixels, after the zoom).

#include "compose/composer/GpuVector.h"

#include <cstddef>

namespace ostrel {

struct alignas(8) OverlayUniforms {
    Float2 canvasSize;
    Float2 origin;
    Float2 size;
    float opacity = 1;
    float progress = 0;       // ripple phase 0…1
    float maskToContent = 0;  // 1 clips a pointer, ripple or dot to the card's video content; chips show whole
    float linearBlend = 0;    // replaced by Uniforms::linearBlend before each draw
    float chipRadius = 0.4f;
    float chipLight = 0;

    friend bool operator==(const OverlayUniforms&, const OverlayUniforms&) = default;
};

static_assert(sizeof(OverlayUniforms) == 48 && alignof(OverlayUniforms) == 8);
static_assert(offsetof(OverlayUniforms, canvasSize) == 0);
static_assert(offsetof(OverlayUniforms, origin) == 8);
static_assert(offsetof(OverlayUniforms, size) == 16);
static_assert(offsetof(OverlayUniforms, opacity) == 24);
static_assert(offsetof(OverlayUniforms, progress) == 28);
static_assert(offsetof(OverlayUniforms, maskToContent) == 32);
static_assert(offsetof(OverlayUniforms, linearBlend) == 36);
static_assert(offsetof(OverlayUniforms, chipRadius) == 40);
static_assert(offsetof(OverlayUniforms, chipLight) == 44);

} // namespace ostrel
