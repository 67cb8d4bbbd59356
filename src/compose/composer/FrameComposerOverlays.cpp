// Everything drawn over the card that follows the recorded screen: click
// ripples, the pointer and the annotations, carried from the video through
// the crop, layout, tilt, camera and card animation; and the inverse mapping
// from the canvas back to the video.

#include "compose/composer/FrameComposer.h"
#include "compose/composer/Smoothstep.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

// Places ripples, the pointer and annotations on the canvas for one source time. frameView()
// gathers the frame's state, screenPoint() takes a video point through crop, layout, tilt and
// camera zoom and drops it when too far outside, and animated() then adds the card animation.
// rawOverlays() stops before that last step; overlays() applies it to the finished list, while
// annotationItems() applies it to its own points. videoUV() goes the other way through camera,
// layout and crop. The pointer and ripple helpers need a cursor track, which rawOverlays() checks
// before calling them.
constexpr double kOverlayMargin = 0.1;
constexpr double kPointerMargin = 0.08;
// Sizes in points of the recorded screen; at a pointScale of 2 the ripple radius becomes 56 canvas
// pixels.
constexpr double kRippleRadiusPoints = 28;
constexpr double kDotDiameterPoints = 26;

// One frame's layout, camera, tilt and card animation, computed once for the
// overlays of that frame.
struct FrameView {
    FrameComposer::Geometry geo;
    FrameComposer::Camera cam;
    std::optional<FrameComposer::TiltPose> pose;
    CardEffect effect;
    QPointF canvasCenter;
    QPointF cardCenterOnScreen; // A of the card-animation transform
    QPointF animationShift;     // D of the card-animation transform
};

FrameView frameView(const FrameComposer& composer, double t)
{
    FrameView view;
    view.geo = composer.geometry();
    // The camera needs the layout, so geometry() has to come first.
    view.cam = composer.camera(t, view.geo);
    view.pose = composer.tiltPose(t);
    view.effect = composer.cardEffect(t);
    const QSizeF canvas = composer.canvasSize;
    view.canvasCenter = QPointF(canvas.width(), canvas.height()) * 0.5;
    // Where the card's centre ends up after the camera zoom; the card animation scales about this
    // point.
    view.cardCenterOnScreen = view.canvasCenter + (view.geo.center() - view.cam.focus) * view.cam.zoom;
    // The effect's offset applies to the unzoomed canvas, so on screen it grows with the zoom.
    view.animationShift = QPointF(view.effect.offset.width() * canvas.width(),
                              view.effect.offset.height() * canvas.height())
        * view.cam.zoom;
    return view;
}

// A video point on screen, or nothing when it falls outside the canvas by
// more than the margin (a fraction of the canvas).
std::optional<QPointF> screenPoint(const FrameComposer& composer, const FrameView& view, QPointF videoUV, double margin)
{
    QPointF point = composer.contentPoint(videoUV, view.geo);
    // The pose works in canvas pixels before the zoom, so it must be applied ahead of the camera
    // step.
    if (view.pose)
        point = view.pose->project(point);
    const QPointF q = view.canvasCenter + (point - view.cam.focus) * view.cam.zoom;
    const double width = composer.canvasSize.width();
    const double height = composer.canvasSize.height();
    // With margin 0.1 on a 1920-wide canvas, x may lie between −192 and 2112. A NaN coordinate
    // fails the comparisons and is dropped too.
    if (q.x() > -margin * width && q.x() < (1 + margin) * width && q.y() > -margin * height
        && q.y() < (1 + margin) * height)
        return q;
    return std::nullopt;
}

QPointF animated(const FrameView& view, QPointF q)
{
    // Scales about the card's centre on screen, then shifts: centre 960, q 1160 and scale 0.9 give
    // 1140 before the shift.
    return view.cardCenterOnScreen + (q - view.cardCenterOnScreen) * view.effect.scale + view.animationShift;
}

// The origin is the top-left corner, so callers subtract half the size, or the hotspot, from the
// point they want to mark.
OverlayDraw overlayDraw(OverlayDraw::Kind kind, QSizeF canvas, QPointF origin, QSizeF size, double opacity)
{
    OverlayDraw draw;
    draw.kind = kind;
    draw.uniforms.canvasSize = {float(canvas.width()), float(canvas.height())};
    draw.uniforms.origin = {float(origin.x()), float(origin.y())};
    draw.uniforms.size = {float(size.width()), float(size.height())};
    draw.uniforms.opacity = float(opacity);
    draw.uniforms.maskToContent = 1;
    return draw;
}

// The pointer fades out over 0.4 s once it has been still for hideIdleAfter.
double pointerOpacity(const FrameComposer& composer, double t)
{
    if (!composer.hideIdleCursor || composer.track->size() == 0)
        return 1;
    // Before the first sample the index can be negative; it is raised to 0 ahead of the unsigned
    // cast.
    const auto index = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, composer.track->indexBefore(t)));
    const double idle = std::max(0.0, t - composer.track->lastActive(index));
    const double after = composer.hideIdleAfter;
    // With hideIdleAfter 2, an idle time of 2.2 s is halfway through the fade and gives 0.5.
    return 1 - smoothstep((idle - after) / ((after + 0.4) - after));
}

// Falls back to the arrow when the track has no shape at this time or the set lacks its sprite;
// null means nothing can be drawn. The result points into the sprite set, so it must not outlive
// it.
const CursorSprite* pointerSprite(const FrameComposer& composer, const CursorSpriteSet& sprites, double t)
{
    if (sprites.alwaysPointer)
        return sprites.arrow ? &*sprites.arrow : nullptr;
    if (const auto index = composer.track->cursorShapeIndex(t)) {
        // The sign is tested first, since a negative index would turn into a huge one in the cast.
        if (*index >= 0 && std::size_t(*index) < sprites.shapes.size() && sprites.shapes[std::size_t(*index)])
            return &*sprites.shapes[std::size_t(*index)];
    }
    return sprites.arrow ? &*sprites.arrow : nullptr;
}

void appendRipples(const FrameComposer& composer, const FrameView& view, double t, double pointScale,
    std::vector<OverlayDraw>& draws)
{
    const double radius = kRippleRadiusPoints * pointScale;
    for (const Click& click : composer.track->clicks()) {
        // A click shows from its own time until just before rippleDuration has passed. Passing
        // this test implies a positive duration, so the progress division below never divides by
        // zero.
        if (!(click.t <= t && t - click.t < composer.rippleDuration))
            continue;
        const auto q = screenPoint(composer, view, {click.x, click.y}, kOverlayMargin);
        if (!q)
            continue;
        OverlayDraw draw = overlayDraw(OverlayDraw::Kind::ripple, composer.canvasSize, *q - QPointF(radius, radius),
            {2 * radius, 2 * radius}, 0.45);
        // Runs from 0 towards 1: a click 0.1 s ago with a duration of 0.5 s is at 0.2.
        draw.uniforms.progress = float((t - click.t) / composer.rippleDuration);
        draws.push_back(std::move(draw));
    }
}

void appendPointer(const FrameComposer& composer, const FrameView& view, double t, double pointScale,
    const CursorSpriteSet& sprites, std::vector<OverlayDraw>& draws)
{
    // Checked first, so a hidden pointer costs no smoothing or projection.
    const double opacity = pointerOpacity(composer, t);
    if (!(opacity > 0.01))
        return;
    // The track is present here, so the visible position always is.
    const auto position = composer.visibleCursorUV(t);
    if (!position)
        return;
    const auto q = screenPoint(composer, view, *position, kPointerMargin);
    if (!q)
        return;
    const double scale = pointScale * composer.cursorSize;
    if (composer.cursorStyle == CursorStyle::Dot) {
        const double diameter = kDotDiameterPoints * scale;
        // The dot is centred on the pointer position, unlike the sprite, which is placed by its
        // hotspot.
        draws.push_back(overlayDraw(OverlayDraw::Kind::dotBlur, composer.canvasSize,
            *q - QPointF(diameter, diameter) / 2, {diameter, diameter}, opacity));
        return;
    }
    const CursorSprite* sprite = pointerSprite(composer, sprites, t);
    if (!sprite)
        return;
    // Scaling the hotspot along with the sprite keeps its tip on the pointer position: a hotspot
    // of (4, 4) at scale 2 moves the origin 8 pixels left and up.
    OverlayDraw draw = overlayDraw(OverlayDraw::Kind::cursor, composer.canvasSize, *q - sprite->hotspot * scale,
        sprite->pointSize * scale, opacity);
    draw.texture = sprite->texture;
    draws.push_back(std::move(draw));
}

} // namespace

// Gives positions before the card animation, with ripples ahead of the pointer in the list;
// without a track the list is empty.
std::vector<OverlayDraw> FrameComposer::rawOverlays(double t, const CursorSpriteSet& sprites) const
{
    std::vector<OverlayDraw> draws;
    if (!track)
        return draws;
    const FrameView view = frameView(*this, t);
    // Canvas pixels per point of the recorded screen, at the current zoom.
    const double pointScale = std::max(1.0, view.geo.contentSize().width())
        / std::max(1.0, crop().width() * videoSize.width()) * track->videoScale() * view.cam.zoom;
    if (clickHighlight)
        appendRipples(*this, view, t, pointScale, draws);
    if (cursorVisible)
        appendPointer(*this, view, t, pointScale, sprites, draws);
    return draws;
}

std::vector<OverlayDraw> FrameComposer::overlays(double t, const CursorSpriteSet& sprites) const
{
    std::vector<OverlayDraw> draws = rawOverlays(t, sprites);
    if (draws.empty())
        return draws;
    const FrameView view = frameView(*this, t);
    const CardEffect& effect = view.effect;
    // With the card at rest the draws pass through untouched.
    if (effect.alpha >= 0.999 && std::abs(effect.scale - 1) <= 0.0001 && effect.offset.width() == 0
        && effect.offset.height() == 0)
        return draws;
    for (OverlayDraw& draw : draws) {
        // Moving the corner and scaling the size by the same factor scales the whole rectangle
        // about the card's centre.
        const QPointF origin = animated(view, {draw.uniforms.origin.x, draw.uniforms.origin.y});
        draw.uniforms.origin = {float(origin.x()), float(origin.y())};
        draw.uniforms.size = {float(draw.uniforms.size.x * effect.scale), float(draw.uniforms.size.y * effect.scale)};
        // Alpha enters twice, as it does for annotations: at 0.5 an overlay keeps a quarter of its
        // opacity.
        draw.uniforms.opacity = float(draw.uniforms.opacity * effect.alpha * effect.alpha);
    }
    return draws;
}

std::vector<AnnotationItem> FrameComposer::annotationItems(double t) const
{
    std::vector<AnnotationItem> items;
    if (annotations.empty())
        return items;
    const FrameView view = frameView(*this, t);
    const std::optional<QPointF> pointer = visibleCursorUV(t);
    for (const Annotation& annotation : annotations) {
        if (!(annotation.start <= t && t <= annotation.end))
            continue;
        const bool pinned = annotation.pinToCursor.value_or(false);
        // A pinned annotation falls back to its own position when there is no pointer.
        const QPointF point = pinned && pointer ? *pointer : QPointF(annotation.x, annotation.y);
        const auto q = screenPoint(*this, view, point, kOverlayMargin);
        if (!q)
            continue;
        // Fades over a quarter second at either end: 0.1 s after the start it is 0.4. Exactly at
        // start or end it is 0, so the annotation is skipped below.
        const double fade = std::clamp(std::min((t - annotation.start) * 4, (annotation.end - t) * 4), 0.0, 1.0);
        const double opacity = view.effect.alpha * view.effect.alpha * fade;
        if (!(opacity > 0.01))
            continue;

        AnnotationItem item;
        item.text = annotation.text;
        item.opacity = opacity;
        item.center = animated(view, *q);
        // Added after the card animation, so the gap is not scaled by it.
        if (pinned) {
            const QSizeF gap = pinnedGap(annotation);
            item.center += QPointF(gap.width(), gap.height());
        }
        // Moves only the annotation with the matching id, by fractions of the canvas.
        if (rubberBand && rubberBand->id == annotation.id) {
            item.center += QPointF(rubberBand->offset.width() * canvasSize.width(),
                rubberBand->offset.height() * canvasSize.height());
        }
        std::tie(item.anchorH, item.anchorV) = placementAnchors(annotation);
        item.light = annotation.light.value_or(false);
        item.radius = annotation.resolvedRadius();
        item.alignment = annotation.resolvedAlignment();
        item.sizeScale = annotation.sizeFactor();
        // Only the centre has been animated so far; the caller still has to scale the chip.
        item.scale = view.effect.scale;
        items.push_back(std::move(item));
    }
    return items;
}

QSizeF FrameComposer::pinnedGap(const Annotation& annotation) const
{
    if (!annotation.pinToCursor.value_or(false))
        return {0, 0};
    // At canvas height 1080 and cursorSize 1 the gap is 19.44 pixels; sizes below 0.5 count as
    // 0.5.
    const double gap = canvasSize.height() * 0.018 * std::max(0.5, cursorSize);
    double x = 0;
    // The axes are decided separately: a per-axis anchor wins over the combined one, so anchorH
    // Left with only anchor Top set besides gives a gap to the left and above.
    if (annotation.anchorH)
        x = *annotation.anchorH == AnnotationAnchorH::Left ? -gap : *annotation.anchorH == AnnotationAnchorH::Right ? gap : 0;
    else if (annotation.anchor)
        x = *annotation.anchor == AnnotationAnchor::Left ? -gap : *annotation.anchor == AnnotationAnchor::Right ? gap : 0;
    double y = 0;
    if (annotation.anchorV)
        y = *annotation.anchorV == AnnotationAnchorV::Top ? -gap : *annotation.anchorV == AnnotationAnchorV::Bottom ? gap : 0;
    else if (annotation.anchor)
        y = *annotation.anchor == AnnotationAnchor::Top ? -gap : *annotation.anchor == AnnotationAnchor::Bottom ? gap : 0;
    return {x, y};
}

std::pair<AnnotationAnchorH, AnnotationAnchorV> FrameComposer::placementAnchors(const Annotation& annotation)
{
    return annotation.placementAnchors();
}

// Follows the same path as an unpinned annotation's centre, but without its time span, fade or
// rubber-band offset.
std::optional<QPointF> FrameComposer::annotationAnchorPoint(double x, double y, double t) const
{
    const FrameView view = frameView(*this, t);
    const auto q = screenPoint(*this, view, {x, y}, kOverlayMargin);
    if (!q)
        return std::nullopt;
    return animated(view, *q);
}

QPointF FrameComposer::videoUV(QPointF canvasPoint, double t) const
{
    const Geometry geo = geometry();
    const Camera cam = camera(t, geo);
    const QPointF center = QPointF(canvasSize.width(), canvasSize.height()) * 0.5;
    // Solves the camera formula for the canvas point before the zoom; the zoom must not be 0.
    const QPointF q = cam.focus + (canvasPoint - center) / cam.zoom;
    const QPointF origin = geo.contentOrigin();
    const QSizeF size = geo.contentSize();
    const QRectF window = crop();
    // Undoes contentPoint(). The result is not clamped, so a canvas point outside the content
    // gives a video position outside the crop.
    return {window.x() + (q.x() - origin.x()) / size.width() * window.width(),
        window.y() + (q.y() - origin.y()) / size.height() * window.height()};
}

} // namespace ostrel
