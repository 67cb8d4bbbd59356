/*
 * Compares a scene's uniforms with those of a card that maps the video one to one onto the canvas,
 * then looks through its overlays for a chip; one mismatch makes the answer false.
 */
#include "export/UntouchedVideoScene.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

// Well under a hundredth of a pixel anywhere on a canvas a few thousand pixels wide.
bool nearlyEqual(double a, double b)
{
    // b is the expected value, and the allowance grows with it but not below 1e-4: 0.0001 for b =
    // 1, 0.192 for b = 1920.
    return std::abs(a - b) <= 1e-4 * std::max(1.0, std::abs(b));
}

bool nearlyEqual(Float2 a, double x, double y)
{
    return nearlyEqual(a.x, x) && nearlyEqual(a.y, y);
}

} // namespace

bool sceneLeavesVideoUntouched(const GlCompositor::Sample& scene, QSize canvas)
{
    const Uniforms& u = scene.uniforms;
    const double width = canvas.width();
    const double height = canvas.height();
    // Requires the video to have the canvas's size, as otherwise a full-canvas card would still
    // rescale it.
    const bool placed = nearlyEqual(u.canvasSize, width, height) && nearlyEqual(u.videoSize, width, height)
                     && nearlyEqual(u.frameCenter, width / 2, height / 2)
                     && nearlyEqual(u.frameHalfSize, width / 2, height / 2)
                     && nearlyEqual(u.focus, width / 2, height / 2) && u.zoom == 1.0f
                     && nearlyEqual(u.cropOrigin, 0, 0) && nearlyEqual(u.cropSize, 1, 1);
    const bool plainCard = u.cornerRadius <= 0 && u.contentInset == 0 && u.cardAlpha >= 1.0f
                        && std::lround(u.maskCount) <= 0 && u.tiltOn < 0.5f && u.glareAmount <= 0
                        && u.videoP3ToSrgb < 0.5f;
    // Other overlays are allowed, since they are drawn over the video.
    const bool noChip = std::none_of(scene.overlays.begin(), scene.overlays.end(),
                                     [](const OverlayDraw& draw) { return draw.kind == OverlayDraw::Kind::chip; });
    return placed && plainCard && noChip;
}

} // namespace ostrel
