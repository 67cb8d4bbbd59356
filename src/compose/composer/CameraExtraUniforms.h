#pragma once
// The camera bubble's own record: 60 bytes of fields, uploaded as 64 (the
// "CameraUniforms" block); the last 4 bytes are padding no shader reads.

#include "compose/composer/GpuVector.h"

#include <cstddef>

namespace ostrel {

struct alignas(8) CameraExtraUniforms {
    Float2 center;        // canvas pixels
    Float2 halfSize;
    Float2 uvScale;       // camera UV = uvOffset + u * uvScale, u 0…1 across the bubble
    Float2 uvOffset;
    Float2 shadowOffset;
    float radius = 0;
    float mirror = 0;
    float shadowOpacity = 0;
    float shadowSoftness = 1;
    float cornerStyle = 0;

    friend bool operator==(const CameraExtraUniforms&, const CameraExtraUniforms&) = default;
};

// 60 bytes of fields; the 8-byte alignment makes the stride 64.
static_assert(offsetof(CameraExtraUniforms, cornerStyle) + sizeof(float) == 60);
static_assert(sizeof(CameraExtraUniforms) == 64 && alignof(CameraExtraUniforms) == 8);
static_assert(offsetof(CameraExtraUniforms, center) == 0);
static_assert(offsetof(CameraExtraUniforms, halfSize) == 8);
static_assert(offsetof(CameraExtraUniforms, uvScale) == 16);
static_assert(offsetof(CameraExtraUniforms, uvOffset) == 24);
static_assert(offsetof(CameraExtraUniforms, shadowOffset) == 32);
static_assert(offsetof(CameraExtraUniforms, radius) == 40);
static_assert(offsetof(CameraExtraUniforms, mirror) == 44);
static_assert(offsetof(CameraExtraUniforms, shadowOpacity) == 48);
static_assert(offsetof(CameraExtraUniforms, shadowSoftness) == 52);
static_assert(offsetof(CameraExtraUniforms, cornerStyle) == 56);

} // namespace ostrel
