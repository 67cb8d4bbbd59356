/*
 * Fills one set of uniforms in the constructor and returns a copy of it for every time asked,
 * ignoring the time and both overrides.
 */
#include "export/PlainSceneBuilder.h"

namespace ostrel {

PlainSceneBuilder::PlainSceneBuilder(QSize canvas, QSize video, bool transparent)
{
    const float width = float(canvas.width());
    const float height = float(canvas.height());
    uniforms_.canvasSize = {width, height};
    uniforms_.frameCenter = {width / 2, height / 2};
    uniforms_.frameHalfSize = {width / 2, height / 2};
    uniforms_.focus = {width / 2, height / 2};
    uniforms_.cropSize = {1, 1};
    uniforms_.videoSize = {float(video.width()), float(video.height())};
    // Top and bottom are the same black, so no gradient shows; the last component follows
    // transparent in step with bgNone.
    uniforms_.bgTop = uniforms_.bgBottom = {0, 0, 0, transparent ? 0.0f : 1.0f};
    uniforms_.bgNone = transparent ? 1 : 0;
}

GlCompositor::Sample PlainSceneBuilder::scene(double, std::optional<double>, std::optional<double>)
{
    return {uniforms_, {}, 0};
}

} // namespace ostrel
