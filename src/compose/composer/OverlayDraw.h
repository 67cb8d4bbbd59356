#pragma once
// One overlay quad of a frame, host side only. Lists of draws are in drawing
// order; the compositor draws chips after every other overlay.

#include "compose/composer/CameraExtraUniforms.h"
#include "compose/composer/OverlayUniforms.h"
#include "compose/gpu/GpuTexture.h"

#include <optional>

namespace ostrel {

struct OverlayDraw {
    enum class Kind {
        cursor,  // a cursor sprite (texture)
        chip,    // a keystroke caption or annotation text sprite (texture)
        camera,  // the current camera frame (texture) with cameraExtra
        ripple,  // a click ripple, no texture
        dotBlur, // the soft dot of the dot cursor style, no texture
    };

    Kind kind = Kind::ripple;
    GpuTextureRef texture; // held by reference; absent for ripple and dotBlur
    OverlayUniforms uniforms;
    std::optional<CameraExtraUniforms> cameraExtra; // camera draws only

    friend bool operator==(const OverlayDraw&, const OverlayDraw&) = default;
};

} // namespace ostrel
