#include "compose/compositor/SceneConstants.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

double srgbToLinear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

Float4 working(const Float4& srgb, bool linear)
{
    const double a = srgb.w;
    auto channel = [&](float c) { return float((linear ? srgbToLinear(std::clamp(double(c), 0.0, 1.0)) : c) * a); };
    return {channel(srgb.x), channel(srgb.y), channel(srgb.z), srgb.w};
}

Float4 normalised(double x, double y, double z, float w)
{
    const double length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0))
        return {0, 0, 1, w};
    return {float(x / length), float(y / length), float(z / length), w};
}

} // namespace

float SceneConstants::effectiveRadius(float radius, Float2 halfSize, bool continuous)
{
    return std::clamp(radius * (continuous ? 1.6f : 1.0f), 0.0f, std::max(0.0f, std::min(halfSize.x, halfSize.y)));
}

SceneConstants SceneConstants::from(const Uniforms& u)
{
    const bool linear = u.linearBlend >= 0.5f;
    const bool continuous = u.cornerStyle >= 0.5f;
    SceneConstants k;
    k.bgTop = working(u.bgTop, linear);
    k.bgBottom = working(u.bgBottom, linear);
    k.band = working(u.frameColor, linear);
    const Float4 tint = working({u.shadowTint.x, u.shadowTint.y, u.shadowTint.z, 1}, linear);
    k.shadow = {tint.x, tint.y, tint.z, u.shadowOpacity * u.cardAlpha};

    // Angle 0 runs from bgTop at the top to bgBottom at the bottom; positive
    // angles turn it clockwise. t = dot(p - C, d) / extent + 0.5.
    const double dx = std::sin(u.bgAngle), dy = std::cos(u.bgAngle);
    const double extent = std::max(1.0, std::abs(dx) * u.canvasSize.x + std::abs(dy) * u.canvasSize.y);
    k.gradient = {float(dx / extent), float(dy / extent),
                  float(0.5 - (u.canvasSize.x * 0.5 * dx + u.canvasSize.y * 0.5 * dy) / extent), 0};

    // Screen p shows canvas focus + (p - C) / zoom; relative to the card centre.
    const double zoom = u.zoom;
    k.screenToCard = {float(1 / zoom), float(1 / zoom), float(u.focus.x - u.canvasSize.x * 0.5 / zoom - u.frameCenter.x),
                      float(u.focus.y - u.canvasSize.y * 0.5 / zoom - u.frameCenter.y)};

    k.cardShape = {u.frameHalfSize.x, u.frameHalfSize.y, effectiveRadius(u.cornerRadius, u.frameHalfSize, continuous), float(zoom)};
    const Float2 contentHalf{std::max(u.frameHalfSize.x - u.contentInset, 0.5f), std::max(u.frameHalfSize.y - u.contentInset, 0.5f)};
    const float contentRadius = std::max(u.cornerRadius - std::max(u.contentInset, 0.0f), 0.0f);
    k.contentShape = {contentHalf.x, contentHalf.y, effectiveRadius(contentRadius, contentHalf, continuous), 0};
    const float spread = u.shadowTint.w;
    const Float2 shadowHalf{u.frameHalfSize.x + spread, u.frameHalfSize.y + spread};
    const float softness = std::max(u.shadowSoftness, 0.5f);
    k.shadowShape = {shadowHalf.x, shadowHalf.y, effectiveRadius(u.cornerRadius + spread, shadowHalf, continuous),
                     0.5f / softness};
    k.shadowPlace = {u.shadowOffset.x, u.shadowOffset.y, 0, 0};
    // q runs over the content from -half to +half; the video UV over the crop.
    k.contentMap = {float(u.cropSize.x / (2.0 * contentHalf.x)), float(u.cropSize.y / (2.0 * contentHalf.y)),
                    u.cropOrigin.x + u.cropSize.x * 0.5f, u.cropOrigin.y + u.cropSize.y * 0.5f};

    const Float4 x = u.tiltR1, y = u.tiltR2;
    k.glareNormal = normalised(double(x.y) * y.z - double(x.z) * y.y, double(x.z) * y.x - double(x.x) * y.z,
                               double(x.x) * y.y - double(x.y) * y.x, 0);
    k.glareLight = normalised(u.glareLight.x, u.glareLight.y, u.glareLight.z, std::max(u.glareLight.w, 1.0f));
    // The card's points all lie in the plane the normal stands on, so the
    // normal's dot product with the way from a point to the eye is the same
    // everywhere on the card.
    const Float4& n = k.glareNormal;
    const Float4& l = k.glareLight;
    k.glareTerms = {float(double(n.x) * l.x + double(n.y) * l.y + double(n.z) * l.z),
                    float(double(n.x) * u.tiltInv0.w + double(n.y) * u.tiltInv1.w + double(n.z) * u.tiltInv2.w), 0, 0};
    // The same for every pixel, so not looped over per pixel (a shader that
    // indexes the mask arrays in a loop runs many times slower).
    float highlightOn = 0;
    const int masks = std::clamp(int(std::lround(u.maskCount)), 0, 4);
    for (int slot = 0; slot < masks; ++slot)
        highlightOn = std::max(highlightOn, u.maskParams[slot].w * (1.0f - u.maskParams[slot].z));
    k.maskTerms = {1.0f - u.maskDim * std::max(highlightOn, 0.0f), u.maskDim, highlightOn, 0};
    return k;
}

} // namespace ostrel
