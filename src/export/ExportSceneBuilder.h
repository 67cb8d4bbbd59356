#pragma once
// What the export's GPU stage composes each frame from: the scene (the
// records the compositor draws, with its overlays) for a recording time and
// the card's hold progress, whether a frame is motion-blurred, and the
// run's background image.
//
// Thread: made, used and destroyed on the export's rendering thread with the
// GL context current. Never fails: a sprite or camera frame that cannot be
// made leaves its overlay out of that scene.

#include "compose/compositor/GlCompositor.h"

#include <optional>

namespace ostrel {

class ExportSceneBuilder {
public:
    virtual ~ExportSceneBuilder() = default;

    virtual GlCompositor::Sample scene(double absTime, std::optional<double> enterOverride,
                                          std::optional<double> exitOverride) = 0;
    // Drawn as the mean of eight scenes over the last half frame interval.
    virtual bool motionBlurred(double absTime) const = 0;
    // The background image (already blurred when the look asks for it), or none.
    virtual GpuTextureRef background() const = 0;
};

} // namespace ostrel
