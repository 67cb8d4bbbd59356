// The scene record of a frame, its masks, the two blur strengths and the
// motion measure that decides about motion blur.

#include "compose/composer/FrameComposer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ostrel {

namespace {

// Has to equal the array length of maskRect and maskParams in Uniforms; a larger value would make
// fillMasks write past both arrays.
constexpr int kMaskSlots = 4;
// The gloss at which the strength factor in fillGlare is exactly 1.
constexpr double kNeutralGloss = 28;

Float4 float4(const FloatVector3& xyz, double w)
{
    return {xyz[0], xyz[1], xyz[2], float(w)};
}

float length(Float2 a, Float2 b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Background image fill: covers the whole canvas, centred, cut on its longer axis.
void fillBackgroundImage(const FrameComposer& composer, Uniforms& u)
{
    const QSizeF image = composer.bgImageSize;
    // The size test also keeps the aspect division below from dividing by zero.
    if (!composer.bgImagePath || image.width() <= 0 || image.height() <= 0) {
        u.bgUVScale = {1, 1};
        u.bgUVOffset = {0, 0};
        u.hasBgImage = 0;
        return;
    }
    const double imageAspect = image.width() / image.height();
    const double canvasAspect = composer.canvasSize.width() / std::max(1.0, composer.canvasSize.height());
    // Only the longer image axis is cut. An image of aspect 2 on a square canvas gets scale 0.5
    // and offset 0.25 in x, so the canvas shows u from 0.25 to 0.75 and the full height.
    if (imageAspect > canvasAspect) {
        u.bgUVScale = float2(canvasAspect / imageAspect, 1);
        u.bgUVOffset = float2((1 - canvasAspect / imageAspect) * 0.5, 0);
    } else {
        u.bgUVScale = float2(1, imageAspect / canvasAspect);
        u.bgUVOffset = float2(0, (1 - imageAspect / canvasAspect) * 0.5);
    }
    u.hasBgImage = 1;
}

void fillMasks(const std::vector<FrameComposer::ActiveMask>& active, Uniforms& u)
{
    // With more than four active masks, the first four in list order are kept.
    u.maskCount = float(std::min<std::size_t>(active.size(), kMaskSlots));
    for (std::size_t slot = 0; slot < kMaskSlots; ++slot) {
        if (slot >= active.size()) {
            u.maskRect[slot] = {};
            u.maskParams[slot] = {};
            continue;
        }
        const MaskRegion& mask = active[slot].mask;
        // x and y pass through as the mask's centre; only the extents are halved, as the record
        // holds half sizes.
        u.maskRect[slot] = {float(mask.x), float(mask.y), float(mask.w * 0.5), float(mask.h * 0.5)};
        u.maskParams[slot] = {float(mask.cornerRadiusPx), float(mask.featherPx),
            mask.mode == MaskMode::Blur ? 1.0f : 0.0f, float(active[slot].alpha)};
    }
}

// The glare does not need a tilt: a flat card can carry it. The shader gets
// the camera's focus relative to the card and the viewing distance as seen
// through the zoom in the w of the inverse tilt columns.
void fillGlare(const FrameComposer& composer, const std::optional<FrameComposer::TiltPose>& pose, Uniforms& u)
{
    if (!composer.tiltGlare) {
        u.glareAmount = 0;
        u.glareLight = {-0.45f, -0.65f, 0.62f, float(kNeutralGloss)};
        u.tiltR1 = {1, 0, 0, 1};
        u.tiltR2 = {0, 1, 0, 0};
        u.tiltInv0.w = u.tiltInv1.w = u.tiltInv2.w = 0;
        return;
    }
    // The comparison turns a NaN amount into 0, which clamp alone would let through.
    const double amount = std::clamp(composer.glareAmount > 0 ? composer.glareAmount : 0.0, 0.0, 1.0);
    // The gloss factor is applied after the clamp, so the result can exceed 1: gloss 28 gives a
    // factor of 1, gloss 112 gives 2, and from 448 on it stays at 4.
    u.glareAmount = float(amount * std::min(4.0, std::sqrt(std::max(1.0, composer.glareGloss) / kNeutralGloss)));
    u.glareLight = float4(composer.glareLightDir, composer.glareGloss);
    double distance = 0;
    if (pose) {
        u.tiltR1 = float4(pose->axisX, pose->distance);
        u.tiltR2 = float4(pose->axisY, 0);
        distance = pose->distance;
    } else {
        // A flat card has no pose to take a distance from, so it is worked out from the half size
        // already in the record, and the axes stay unrotated.
        distance = composer.tiltViewingDistance(u.frameHalfSize.x, u.frameHalfSize.y);
        u.tiltR1 = {1, 0, 0, float(distance)};
        u.tiltR2 = {0, 1, 0, 0};
    }
    u.tiltInv0.w = u.focus.x - u.frameCenter.x;
    u.tiltInv1.w = u.focus.y - u.frameCenter.y;
    // A distance of 2000 at zoom 2 is passed as 1000; the floor of 0.01 prevents a division by
    // zero.
    u.tiltInv2.w = float(distance / std::max(0.01, double(u.zoom)));
}

} // namespace

// Evaluates geometry, camera, card effect and tilt for one time and writes them into a fresh
// record. Being const, it can be called for two times in a row, as motionAmount does.
Uniforms FrameComposer::uniforms(double t) const
{
    const double width = canvasSize.width();
    const double height = canvasSize.height();
    const double shorter = std::min(width, height);
    const Geometry geo = geometry();
    const Camera cam = camera(t, geo);
    const CardEffect effect = cardEffect(t);
    const std::optional<TiltPose> pose = tiltPose(t);
    const QRectF window = crop();

    Uniforms u;
    u.bgTop = bgTop;
    u.bgBottom = bgBottom;
    u.frameColor = frameColor;
    u.canvasSize = float2(width, height);
    // The effect's offset is a fraction of the canvas: 0.1 on a 1920-pixel width moves the card by
    // 192 pixels. Its scale changes only the half size, so the card grows about its own centre.
    u.frameCenter = float2(geo.origin.x() + geo.size.width() * 0.5 + effect.offset.width() * width,
        geo.origin.y() + geo.size.height() * 0.5 + effect.offset.height() * height);
    u.frameHalfSize = float2(geo.size.width() * 0.5 * effect.scale, geo.size.height() * 0.5 * effect.scale);
    u.focus = float2(cam.focus.x(), cam.focus.y());
    u.shadowOffset = float2(shadowOffsetX * shorter, shadowOffsetY * shorter);
    u.cropOrigin = float2(window.x(), window.y());
    u.cropSize = float2(window.width(), window.height());
    fillBackgroundImage(*this, u);
    // A negative inset counts as 0 here but keeps its sign in contentInset. With inset 10, corner
    // radius 12, geometry scale 0.5 and effect scale 1 the result is 16.
    u.cornerRadius = float(effect.scale * (std::max(0.0, geo.inset) + cornerRadiusPx * geo.scale));
    u.zoom = float(cam.zoom);
    u.shadowOpacity = float(shadowOpacity);
    u.shadowSoftness = float(std::max(0.5, shadowSoftnessFraction * shorter));
    u.contentInset = float(geo.inset * effect.scale);
    u.bgAngle = float(bgAngle * std::numbers::pi / 180);
    u.cardAlpha = float(effect.alpha);
    u.maskDim = 0.55f;
    u.bgNone = bgTransparent ? 1 : 0;
    u.cornerStyle = continuousCorners ? 1 : 0;
    u.videoSize = float2(videoSize.width(), videoSize.height());
    fillMasks(activeMasks(t), u);
    u.linearBlend = linearBlend ? 1 : 0;
    u.videoP3ToSrgb = videoP3ToSrgb ? 1 : 0;
    u.tiltOn = pose ? 1 : 0;
    // Without a pose the columns keep the identity defaults of Uniforms.
    if (pose) {
        u.tiltInv0 = float4(pose->inverse[0], 0);
        u.tiltInv1 = float4(pose->inverse[1], 0);
        u.tiltInv2 = float4(pose->inverse[2], 0);
    }
    u.shadowTint = {shadowColor[0], shadowColor[1], shadowColor[2], float(shadowSpread * shorter)};
    // Has to come after the tilt columns, whose assignment would reset the w values written here,
    // and after focus, centre, half size and zoom, which it reads.
    fillGlare(*this, pose, u);
    return u;
}

// Keeps the order of the mask list. The record and the blur strength both take their masks from
// here, so they agree on which ones are visible at t.
std::vector<FrameComposer::ActiveMask> FrameComposer::activeMasks(double t) const
{
    std::vector<ActiveMask> active;
    for (const MaskRegion& mask : masks) {
        const double alpha = mask.activeAlpha(t);
        if (alpha > visibleMaskAlpha)
            active.push_back({mask, alpha});
    }
    return active;
}

float FrameComposer::videoBlurSigma(double t) const
{
    // One sigma serves the whole video frame, so the strongest blur mask decides; dimming masks
    // don't count, and 0 means no blur.
    double largest = 0;
    for (const ActiveMask& active : activeMasks(t)) {
        if (active.mask.mode == MaskMode::Blur)
            largest = std::max(largest, active.mask.resolvedBlurPx());
    }
    return float(largest * 0.5);
}

float FrameComposer::bgImageBlurSigma() const
{
    const double blur = bgImageBlurPx;
    // Written as a negated comparison so that a NaN blur also ends here.
    if (!(blur > 0.1) || bgImageSize.width() <= 0 || bgImageSize.height() <= 0)
        return 0;
    const double cover = std::max(canvasSize.width() / bgImageSize.width(), canvasSize.height() / bgImageSize.height());
    if (!(cover > 0))
        return 0;
    // The blur is given for a canvas 1080 pixels high, while the sigma is in image pixels, hence
    // the division by the cover scale. Blur 40 on a 3840 × 2160 canvas with a 1920 × 1080 image:
    // 40 × 2 / 2 × 0.5 = 20.
    return float(blur * (canvasSize.height() / 1080) / cover * 0.5);
}

float FrameComposer::motionAmount(double t, double dt) const
{
    if (cameraTrack && cameraTrack->hasCut(t - dt, t))
        return 0; // an instant zoom cut is never blurred
    // Close to the start the earlier time is held at 0, so the interval compared is shorter than
    // dt.
    const Uniforms a = uniforms(std::max(0.0, t - dt));
    const Uniforms b = uniforms(t);
    // The terms add up to a rough travel in canvas pixels. The zoom term is the shift at the edge
    // of the longer side: a step from 1 to 1.01 on 1920 pixels counts 9.6.
    float amount = length(a.frameCenter, b.frameCenter) + length(a.frameHalfSize, b.frameHalfSize)
        + length(a.focus, b.focus) + std::max(b.canvasSize.x, b.canvasSize.y) * std::abs(b.zoom - a.zoom) * 0.5f;
    if (tiltActive()) {
        amount += std::max(b.frameHalfSize.x, b.frameHalfSize.y)
            * (std::abs(b.tiltR1.z - a.tiltR1.z) + std::abs(b.tiltR2.z - a.tiltR2.z));
    }
    return amount;
}

} // namespace ostrel
