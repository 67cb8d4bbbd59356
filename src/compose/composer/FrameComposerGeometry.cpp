// Layout, virtual camera, card animation, output timeline and pointer
// position of the frame composer.

#include "compose/composer/FrameComposer.h"
#include "compose/composer/Smoothstep.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

// Derives the crop, the card rectangle, the camera, the card animation state and the pointer
// position from the composer's settings and a source time. crop() feeds geometry(), and callers
// hand that result on to contentPoint() and camera(), so it must come from the same settings.
// outputLength() and outputTime() convert source seconds into output seconds; cardEffect() and
// visibleCursorUV() rely on them to time their work near the start and end. Nothing is cached: the
// methods are const and compute from the current fields.
constexpr double kMinimumCropSpan = 0.05;
constexpr double kCropDivisorFloor = 0.001;
// Beyond this overfill of the canvas by the zoomed card, the focus target
// itself stays put on screen.
constexpr double kEdgeWeightSpan = 0.30000000000000004;

// The [low, high] span widened about its middle to at least the minimum.
std::pair<double, double> cropSpan(double low, double high)
{
    // Also catches edges that have crossed: low 0.6 and high 0.5 give the middle 0.55 and the span
    // 0.525 to 0.575.
    if (low + kMinimumCropSpan > high) {
        const double middle = (low + high) / 2;
        return {middle - kMinimumCropSpan / 2, middle + kMinimumCropSpan / 2};
    }
    return {low, high};
}

double effectiveSpeed(const Clip& clip)
{
    // The floor keeps the divisions by speed finite and positive.
    return clip.speed ? std::max(0.01, *clip.speed) : 1.0;
}

// Names the side on which the card sits at progress 0; y grows downwards, so Up is negative.
QSizeF slideVector(SlideDirection direction)
{
    switch (direction) {
    case SlideDirection::Left: return {-1, 0};
    case SlideDirection::Right: return {1, 0};
    case SlideDirection::Up: return {0, -1};
    case SlideDirection::Down: return {0, 1};
    }
    return {0, 1};
}

// Whether the timeline drives one side of the card animation (instead of an
// override, or nothing when it rests at 1).
bool animatesOnClips(CardAnimationType type, double duration, bool hold, double outputLength)
{
    return type != CardAnimationType::None && duration > 0.01 && !hold && outputLength > 0.01;
}

} // namespace

QPointF FrameGeometry::contentOrigin() const
{
    // A negative inset puts this point outside the card's corner, and the content is then larger
    // than the card.
    return origin + QPointF(inset, inset);
}

QSizeF FrameGeometry::contentSize() const
{
    return {std::max(1.0, size.width() - 2 * inset), std::max(1.0, size.height() - 2 * inset)};
}

QRectF FrameComposer::crop() const
{
    // cropRight and cropBottom are measured from the far edges: cropLeft 0.1 and cropRight 0.2
    // leave the span 0.1 to 0.8.
    const auto [left, right] = cropSpan(cropLeft, 1 - cropRight);
    const auto [top, bottom] = cropSpan(cropTop, 1 - cropBottom);
    return {left, top, right - left, bottom - top};
}

double FrameComposer::outputLength() const
{
    double length = 0;
    for (const Clip& clip : clips)
        length += (clip.end - clip.start) / effectiveSpeed(clip);
    return length;
}

double FrameComposer::outputTime(double sourceSeconds) const
{
    double time = 0;
    // Clips must be in source order, because the walk stops at the first one not yet finished. A
    // time in the gap before a clip adds nothing: with 0–4 s at speed 2 and 6–10 s at speed 1,
    // source 5 gives 2 and source 7 gives 3.
    for (const Clip& clip : clips) {
        if (sourceSeconds >= clip.end) {
            time += (clip.end - clip.start) / effectiveSpeed(clip);
            continue;
        }
        time += std::max(0.0, sourceSeconds - clip.start) / effectiveSpeed(clip);
        break;
    }
    return time;
}

FrameComposer::Geometry FrameComposer::geometry() const
{
    const double width = canvasSize.width();
    const double height = canvasSize.height();
    // The fraction of the shorter side applies to both opposite edges: 0.05 on 1920×1080 gives
    // 108, or 54 pixels per edge.
    const double pad = 2 * std::min(width, height) * paddingFraction;
    const double availableWidth = std::max(1.0, width - pad);
    const double availableHeight = std::max(1.0, height - pad);

    const QRectF window = crop();
    const double videoWidth = std::max(1.0, window.width() * videoSize.width());
    const double videoHeight = std::max(1.0, window.height() * videoSize.height());
    // Limiting a negative inset to 45% of the shorter video side leaves at least a tenth of that
    // side, so the divisors below stay positive.
    const double inset = std::max(insetPx, -0.45 * std::min(videoWidth, videoHeight));
    // The tighter axis decides. With 1812×972 available, a 3840×2160 video without inset gets
    // min(0.472, 0.45) = 0.45.
    const double scale = std::min(availableWidth / (videoWidth + 2 * inset), availableHeight / (videoHeight + 2 * inset));

    const QSizeF card(scale * videoWidth + 2 * inset * scale, scale * videoHeight + 2 * inset * scale);
    const double px = std::clamp(positionX, -1.5, 1.5);
    const double py = std::clamp(positionY, -1.5, 1.5);
    // Position −1 is flush left or top, 0 centred and 1 flush right or bottom; 1.5 overshoots by a
    // quarter of the free space. A card that fills an axis has no free space, so position has no
    // effect there.
    const QPointF origin((px + 1) * std::max(0.0, width - card.width()) * 0.5,
        (py + 1) * std::max(0.0, height - card.height()) * 0.5);
    return {origin, card, inset * scale, scale};
}

QPointF FrameComposer::contentPoint(QPointF videoUV, const Geometry& geometry) const
{
    // Points outside the crop are not clamped; they land outside the content rectangle.
    const QRectF window = crop();
    const QPointF origin = geometry.contentOrigin();
    const QSizeF size = geometry.contentSize();
    return {origin.x() + size.width() * (videoUV.x() - window.x()) / std::max(kCropDivisorFloor, window.width()),
        origin.y() + size.height() * (videoUV.y() - window.y()) / std::max(kCropDivisorFloor, window.height())};
}

FrameComposer::Camera FrameComposer::camera(double t, const Geometry& geometry) const
{
    double zoom = manualZoom;
    double zoomTarget = manualZoom;
    QPointF target = manualFocus; // crop space
    if (cameraTrack) {
        const CameraTrack::State state = cameraTrack->evaluate(t);
        zoom = state.zoom;
        zoomTarget = state.zoomTarget;
        const QRectF window = crop();
        // The track's focus is in fractions of the whole video, so it is re-expressed within the
        // crop and kept to at most half a crop beyond it.
        target = {std::clamp((state.focus.x() - window.x()) / std::max(kCropDivisorFloor, window.width()), -0.5, 1.5),
            std::clamp((state.focus.y() - window.y()) / std::max(kCropDivisorFloor, window.height()), -0.5, 1.5)};
    }

    const QPointF contentOrigin = geometry.contentOrigin();
    const QSizeF contentSize = geometry.contentSize();
    const QPointF point(contentOrigin.x() + contentSize.width() * target.x(),
        contentOrigin.y() + contentSize.height() * target.y());

    const double width = canvasSize.width();
    const double height = canvasSize.height();
    // Taking the larger zoom holds the weights at their final value while the zoom is still
    // growing towards its target.
    const double largest = std::max(zoom, zoomTarget);
    const double weightX = smoothstep((largest * geometry.size.width() / std::max(1.0, width) - 1) / kEdgeWeightSpan);
    const double weightY = smoothstep((largest * geometry.size.height() / std::max(1.0, height) - 1) / kEdgeWeightSpan);

    const QPointF center(width * 0.5, height * 0.5);
    // Solves for the focus that leaves the point where it is on screen. With centre 960, point
    // 1440 and zoom 2 the focus is 1200, and 960 + (1440 − 1200) × 2 is 1440 again. A weight of 0
    // zooms about the canvas centre instead.
    const QPointF shift = point - (point - center) / zoom - center;
    return {zoom, {center.x() + shift.x() * weightX, center.y() + shift.y() * weightY}};
}

FrameComposer::EffectParams FrameComposer::effectParams(CardAnimationType type, double eased, SlideDirection direction)
{
    // Easing may overshoot 1: alpha is capped, while scale and offset are allowed to swing past
    // their rest values.
    const double x = eased;
    switch (type) {
    case CardAnimationType::None: return {};
    case CardAnimationType::Fade: return {std::min(1.0, x), 1, QSizeF(0, 0)};
    case CardAnimationType::Slide: return {1, 1, slideVector(direction) * ((1 - x) * 1.15)};
    case CardAnimationType::Scale: return {std::min(1.0, x), 0.85 + 0.15 * x, QSizeF(0, 0)};
    case CardAnimationType::Rise: return {std::min(1.0, x), 0.92 + 0.08 * x, {0, (1 - x) * 0.08}};
    }
    return {};
}

CardEffect FrameComposer::cardEffect(double t) const
{
    if (enterAnimation == CardAnimationType::None && exitAnimation == CardAnimationType::None
        && !enterProgressOverride && !exitProgressOverride)
        return {};

    const double length = outputLength();
    const double time = outputTime(t);
    // An override wins over the timeline, and a side with neither stays at 1, fully shown.
    double enter = 1;
    if (enterProgressOverride)
        enter = *enterProgressOverride;
    else if (animatesOnClips(enterAnimation, enterDuration, enterHold, length))
        enter = std::min(1.0, time / enterDuration);
    // Runs from 1 down to 0: length 10, exitDuration 2 and time 9 give 0.5.
    double exit = 1;
    if (exitProgressOverride)
        exit = *exitProgressOverride;
    else if (animatesOnClips(exitAnimation, exitDuration, exitHold, length))
        exit = std::clamp((length - time) / exitDuration, 0.0, 1.0);

    const double enterEased = apply(enterEasing, enter, enterBezier);
    const double exitEased = apply(exitEasing, exit, exitBezier);
    const EffectParams in = effectParams(enterAnimation, enterEased, enterDirection);
    const EffectParams out = effectParams(exitAnimation, exitEased, exitDirection);
    // On a short timeline both animations can overlap, so alphas and scales multiply and offsets
    // add up.
    return {std::clamp(in.alpha * out.alpha, 0.0, 1.0), std::max(0.01, in.scale * out.scale), in.offset + out.offset,
        std::clamp(std::min(enterEased, 1.0) * std::min(exitEased, 1.0), 0.0, 1.0)};
}

std::optional<QPointF> FrameComposer::visibleCursorUV(double t) const
{
    if (!track)
        return std::nullopt;
    const double sigma = cursorSmoothing * 0.25;
    QPointF position = track->position(t, sigma);
    if (!loopCursor || clips.empty())
        return position;

    const double length = outputLength();
    const double time = outputTime(t);
    // A 10 s output blends over its last 1.2 s, a 4 s output over its last 0.8 s.
    const double window = std::min(1.2, 0.2 * length);
    if (length > 0.5 && time > length - window) {
        // Uses the same smoothing as the current position, so the pointer ends where the first
        // clip begins and the loop closes without a jump.
        const QPointF start = track->position(clips.front().start, sigma);
        const double k = smoothstep((time - (length - window)) / window);
        position += (start - position) * k;
    }
    return position;
}

} // namespace ostrel
