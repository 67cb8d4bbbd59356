// The two overlays that sit on the canvas itself rather than on the card:
// the camera bubble and the keystroke caption.

#include "compose/composer/FrameComposer.h"

#include "model/KeyCaption.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

constexpr double kReferenceHeight = 1080;
constexpr double kCaptionSeconds = 1.4;
// The fade is the tail of the caption's 1.4 seconds, not added to them: full strength lasts until
// 1.05 seconds.
constexpr double kCaptionFadeSeconds = 0.35;

// Width ÷ height of the bubble. Only the original shape follows the camera's own frame; the others
// are fixed and rely on fillCameraUV to crop the picture.
double bubbleAspect(const FrameComposer& composer)
{
    switch (composer.cameraShape) {
    case CameraShape::Original: return composer.cameraAspect;
    case CameraShape::Square: return 1;
    case CameraShape::Portrait: return 0.5625;
    case CameraShape::Landscape: return 1.7777777777777777;
    }
    return 1;
}

// Aspect fill of the camera frame in the bubble, centred.
void fillCameraUV(const GpuTextureRef& texture, const QRectF& bubble, CameraExtraUniforms& extra)
{
    // A missing texture counts as 1 × 1, which keeps the divisions below finite.
    const double textureWidth = texture && texture->width() >= 2 ? texture->width() : 1;
    const double textureHeight = texture && texture->height() >= 2 ? texture->height() : 1;
    const double textureAspect = textureWidth / textureHeight;
    const double bubbleRatio = bubble.width() / std::max(1.0, bubble.height());
    // The picture is wider than the bubble, so its sides are cut: a 16:9 frame in a square bubble
    // gets a horizontal scale of 0.5625 and an offset of 0.21875, half of what is left over.
    if (textureAspect > bubbleRatio) {
        extra.uvScale = float2(bubbleRatio / textureAspect, 1);
        extra.uvOffset = float2((1 - bubbleRatio / textureAspect) * 0.5, 0);
    } else if (textureAspect > 0) {
        // The picture is narrower or equal, so top and bottom are cut instead; equal ratios give
        // scale 1 and offset 0.
        extra.uvScale = float2(1, textureAspect / bubbleRatio);
        extra.uvOffset = float2(0, (1 - textureAspect / bubbleRatio) * 0.5);
    } else {
        extra.uvScale = {1, 1};
        extra.uvOffset = {0, 0};
    }
}

} // namespace

QRectF FrameComposer::cameraRect() const
{
    // Height leads and width follows from the shape. On a 1920 × 1080 canvas, size 0.2 with a 16:9
    // camera gives 384 × 216; with padding 40 at the bottom right its centre is (1688, 932). A
    // dragged centre replaces the anchor and is not clamped to the canvas.
    const double height = cameraSize * canvasSize.height();
    const double width = bubbleAspect(*this) * height;
    const QPointF center = cameraDragCenter
        ? QPointF(cameraDragCenter->x() * canvasSize.width(), cameraDragCenter->y() * canvasSize.height())
        : cameraAnchorCenter(cameraAnchor, width / 2, height / 2);
    return {center - QPointF(width / 2, height / 2), QSizeF(width, height)};
}

QPointF FrameComposer::cameraAnchorCenter(CameraAnchor anchor, double halfWidth, double halfHeight) const
{
    const double width = canvasSize.width();
    const double height = canvasSize.height();
    // Padding scales with canvas height so the layout looks the same at any resolution: 40 becomes
    // 80 on a 2160-high canvas.
    const double pad = height / kReferenceHeight * cameraPadding;
    const double left = halfWidth + pad;
    const double right = width - pad - halfWidth;
    const double top = halfHeight + pad;
    const double bottom = height - pad - halfHeight;
    switch (anchor) {
    case CameraAnchor::TopLeft: return {left, top};
    case CameraAnchor::Top: return {width / 2, top};
    case CameraAnchor::TopRight: return {right, top};
    case CameraAnchor::Left: return {left, height / 2};
    case CameraAnchor::Right: return {right, height / 2};
    case CameraAnchor::BottomLeft: return {left, bottom};
    case CameraAnchor::Bottom: return {width / 2, bottom};
    case CameraAnchor::BottomRight: return {right, bottom};
    }
    return {right, bottom};
}

std::optional<OverlayDraw> FrameComposer::cameraOverlay(const GpuTextureRef& texture, double t) const
{
    if (!cameraOn)
        return std::nullopt;
    const CardEffect effect = cardEffect(t);
    // Squaring makes the bubble fade faster than the card's alpha: 0.5 becomes 0.25, and at 0.1 or
    // below nothing is drawn. The negated test also rejects NaN.
    const double opacity = effect.alpha * effect.alpha;
    if (!(opacity > 0.01))
        return std::nullopt;

    const QRectF bubble = cameraRect();
    const double soft = std::max(1.0, bubble.height() * cameraShadowSoftness);
    const QPointF shadowOffset(cameraShadowX * bubble.height(), cameraShadowY * bubble.height());
    // The quad must cover the shadow as well as the bubble, or the blur would be cut off at its
    // edge. It grows equally on all sides by three softness lengths plus the larger offset: for a
    // 216-pixel bubble with the default shadow, 31.104 + 2.592 = 33.696 pixels.
    const double grow = 3 * soft + std::max(std::abs(shadowOffset.x()), std::abs(shadowOffset.y()));
    const QRectF quad = bubble.adjusted(-grow, -grow, grow, grow);

    OverlayDraw draw;
    draw.kind = OverlayDraw::Kind::camera;
    draw.texture = texture;
    draw.uniforms.canvasSize = float2(canvasSize.width(), canvasSize.height());
    draw.uniforms.origin = float2(quad.x(), quad.y());
    draw.uniforms.size = float2(quad.width(), quad.height());
    draw.uniforms.opacity = float(opacity);

    CameraExtraUniforms extra;
    // Centre and half size describe the bubble itself, not the enlarged quad, so the shape can be
    // placed inside it.
    extra.center = float2(bubble.center().x(), bubble.center().y());
    extra.halfSize = float2(bubble.width() * 0.5, bubble.height() * 0.5);
    fillCameraUV(texture, bubble, extra);
    extra.shadowOffset = float2(shadowOffset.x(), shadowOffset.y());
    // Capped at half the shorter side, beyond which the corners would overlap: a 216 × 216 bubble
    // stops at 108.
    extra.radius = float(std::min(std::min(bubble.width(), bubble.height()) * 0.5,
        cameraRadiusPx * canvasSize.height() / kReferenceHeight));
    extra.mirror = cameraMirror ? 1 : 0;
    extra.shadowOpacity = float(cameraShadowOpacity);
    extra.shadowSoftness = float(soft);
    extra.cornerStyle = cameraContinuousCorners ? 1 : 0;
    draw.cameraExtra = extra;
    return draw;
}

std::optional<FrameComposer::Keystroke> FrameComposer::keystroke(double t) const
{
    if (!showKeystrokes || keyPresses.empty())
        return std::nullopt;
    const KeyPress* latest = nullptr;
    // Runs through the whole list without stopping, so the last match wins; as presses are in time
    // order, that is the newest one still showing. Presses later than t have a negative age and
    // are skipped.
    for (const KeyPress& press : keyPresses) {
        const double age = t - press.t;
        if (age >= 0 && age < kCaptionSeconds)
            latest = &press;
    }
    if (!latest)
        return std::nullopt;
    const double age = t - latest->t;
    // Falls linearly to zero over the tail: at age 1.225 the result is 0.175 ÷ 0.35 = 0.5. The
    // card's visibility then multiplies it, so the caption disappears along with the card.
    const double fade = age <= kCaptionSeconds - kCaptionFadeSeconds
        ? 1.0
        : std::clamp((kCaptionSeconds - age) / kCaptionFadeSeconds, 0.0, 1.0);
    // Older recordings stored glyph captions; they show as today's do.
    return Keystroke{KeyCaption::forDisplay(latest->s), fade * cardEffect(t).visibility};
}

OverlayUniforms FrameComposer::keystrokeUniforms(double opacity, QSizeF textureSize) const
{
    const double canvasWidth = canvasSize.width();
    const double canvasHeight = canvasSize.height();
    // Height is fixed by the canvas and width keeps the texture's proportions. On a 1920 × 1080
    // canvas a 400 × 100 texture becomes 267.84 × 66.96, centred, with its top at 959.04 and a
    // 54-pixel margin below.
    const double height = 0.062 * canvasHeight;
    const double width = textureSize.width() * height / std::max(1.0, textureSize.height());
    OverlayUniforms uniforms;
    uniforms.canvasSize = float2(canvasWidth, canvasHeight);
    uniforms.origin = float2((canvasWidth - width) * 0.5, canvasHeight - height - 0.05 * canvasHeight);
    uniforms.size = float2(width, height);
    uniforms.opacity = float(opacity);
    return uniforms;
}

} // namespace ostrel
