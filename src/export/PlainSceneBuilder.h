#pragma once
// A scene without a look: the recording fills the canvas over a black (or,
// for transparent exports, clear) background, with no overlays. Used when an
// export carries no frame composer.

#include "export/ExportSceneBuilder.h"

#include <QSize>

namespace ostrel {

class PlainSceneBuilder : public ExportSceneBuilder {
public:
    PlainSceneBuilder(QSize canvas, QSize video, bool transparent);

    GlCompositor::Sample scene(double absTime, std::optional<double> enterOverride,
                                  std::optional<double> exitOverride) override;
    bool motionBlurred(double) const override { return false; }
    GpuTextureRef background() const override { return {}; }

private:
    Uniforms uniforms_;
};

} // namespace ostrel
