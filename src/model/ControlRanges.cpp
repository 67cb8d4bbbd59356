/*
 * Holds the numbers of a restored settings or project record to their ranges, or at least to being
 * finite. The two boundedToControls functions take the record by value, pass its fields one by one
 * to the small helpers, and return the changed copy. Overloads choose the treatment by type: a
 * required number gets a fallback, an optional one may become absent, and curves and list items
 * are handled as units. A project bounds its nested settings first. A field that is not named here
 * passes through as stored, so a new number needs its own line.
 */
#include "model/ControlRanges.h"

#include <algorithm>
#include <cmath>

namespace ostrel {
namespace {

namespace R = ControlRanges;

// Pixels per unit of the older corner and inset fractions.
constexpr ValueRange legacyFraction(ValueRange pixels)
{
    // Puts a pixel range into the older unit: cornerRadiusPx 0..400 becomes 0..0.2, and insetPx
    // -250..250 becomes -0.125..0.125.
    return {pixels.minimum / legacyFractionReferencePx, pixels.maximum / legacyFractionReferencePx};
}

// The finiteness test comes before clamping, so infinity takes the fallback instead of an end of
// the range. The fallback itself is not clamped, so it has to lie inside the range already.
void bound(double& value, ValueRange range, double fallback)
{
    value = std::isfinite(value) ? range.clamp(value) : fallback;
}

void bound(std::optional<double>& value, ValueRange range)
{
    if (!value)
        return;
    if (std::isfinite(*value))
        *value = range.clamp(*value);
    else
        value.reset();
}

// Numbers no control bounds still have to be numbers.
void finite(double& value, double fallback)
{
    if (!std::isfinite(value))
        value = fallback;
}

// A scale the picture is divided by: nothing at or below zero shows it.
void positive(double& value, double fallback)
{
    if (!std::isfinite(value) || value <= 0)
        value = fallback;
}

void finite(std::optional<double>& value)
{
    if (value && !std::isfinite(*value))
        value.reset();
}

// Y may overshoot, so it only has to be finite, and one bad Y replaces the whole curve. X is held
// to 0..1 because BezierCurve::value() expects X to grow with the parameter. For example, (1.4, 2,
// 0.3, 1) becomes (1, 2, 0.3, 1).
void bound(BezierCurve& curve, const BezierCurve& fallback)
{
    if (!std::isfinite(curve.y1) || !std::isfinite(curve.y2)) {
        curve = fallback;
        return;
    }
    bound(curve.x1, R::bezierX, fallback.x1);
    bound(curve.x2, R::bezierX, fallback.x2);
}

void bound(std::optional<BezierCurve>& curve, const BezierCurve& fallback)
{
    if (curve)
        bound(*curve, fallback);
}

void bound(std::optional<std::vector<double>>& list)
{
    // Any length but four already reads as the default curve.
    if (!list || list->size() != 4)
        return;
    // The list order is x1, y1, x2, y2, matching BezierCurve's fields, and the result is written
    // back in that order.
    BezierCurve curve{(*list)[0], (*list)[1], (*list)[2], (*list)[3]};
    bound(curve, defaultZoomCurve);
    *list = {curve.x1, curve.y1, curve.x2, curve.y2};
}

// An absent list stays absent. Items are changed in place, so their count and order stay the same.
template <class Item, class Bound>
void boundEach(std::optional<std::vector<Item>>& items, Bound boundItem)
{
    if (items)
        std::for_each(items->begin(), items->end(), boundItem);
}

void bound(ZoomSegment& segment)
{
    bound(segment.start, R::sourceSeconds, 0);
    bound(segment.end, R::sourceSeconds, 0);
    bound(segment.level, R::zoomLevel);
    bound(segment.focusX, R::zoomFocus);
    bound(segment.focusY, R::zoomFocus);
    bound(segment.inDuration, R::zoomTransitionSeconds);
    bound(segment.outDuration, R::zoomTransitionSeconds);
    bound(segment.inBezier, defaultZoomCurve);
    bound(segment.outBezier, defaultZoomCurve);
    finite(segment.tiltDX);
    finite(segment.tiltDY);
}

void bound(Annotation& annotation)
{
    bound(annotation.start, R::sourceSeconds, 0);
    bound(annotation.end, R::sourceSeconds, 0);
    finite(annotation.x, 0.5);
    finite(annotation.y, 0.5);
    bound(annotation.radius, R::annotationRadius);
}

void bound(MaskRegion& mask)
{
    // Position and size only have to be finite here: a bad position becomes 0.5, a bad size 0.
    finite(mask.x, 0.5);
    finite(mask.y, 0.5);
    finite(mask.w, 0);
    finite(mask.h, 0);
    bound(mask.cornerRadiusPx, R::maskCornerRadiusPx, 0);
    bound(mask.featherPx, R::maskFeatherPx, 0);
    bound(mask.blurPx, R::maskBlurPx);
    bound(mask.start, R::sourceSeconds);
    bound(mask.end, R::sourceSeconds);
}

} // namespace

double ValueRange::clamp(double value) const
{
    // std::clamp would hand NaN back unchanged, since comparisons with it are false. The helpers
    // above test for finite values first, so this matters to direct callers.
    if (std::isnan(value))
        return minimum;
    return std::clamp(value, minimum, maximum);
}

EditorSettings boundedToControls(EditorSettings s)
{
    bound(s.paddingFraction, R::paddingFraction, 0.15);
    // The older fraction gets the pixel field's limits on the 2000 px scale, and its fallback is
    // 48 / 2000 = 0.024.
    bound(s.cornerFraction, legacyFraction(R::cornerRadiusPx), 48 / legacyFractionReferencePx);
    bound(s.shadowOpacity, R::opacity, 0.15);
    bound(s.shadowSoftnessFraction, R::shadowSoftness, 0.048);
    bound(s.shadowOffsetFraction, R::shadowOffset, 0.012);
    bound(s.shadowOffsetX, R::shadowOffset);
    bound(s.shadowOffsetY, R::shadowOffset);
    bound(s.shadowSpread, R::shadowSpread);
    bound(s.customAspectW, R::customAspectTerm);
    bound(s.customAspectH, R::customAspectTerm);
    bound(s.insetFraction, legacyFraction(R::insetPx));
    bound(s.cornerRadiusPx, R::cornerRadiusPx);
    bound(s.insetPx, R::insetPx);
    bound(s.positionX, R::position);
    bound(s.positionY, R::position);
    bound(s.frameColorAlpha, R::opacity);
    // An angle from elsewhere stays as stored; the slider only folds it.
    finite(s.bgAngle);
    bound(s.bgImageBlurPx, R::backgroundBlurPx);
    bound(s.cameraPadding, R::cameraPadding);
    bound(s.cameraSize, R::cameraSize);
    bound(s.cameraRadiusPx, R::cameraRadiusPx);
    bound(s.cameraShadowOpacity, R::opacity);
    bound(s.cameraShadowSoftness, R::shadowSoftness);
    bound(s.cameraShadowX, R::shadowOffset);
    bound(s.cameraShadowY, R::shadowOffset);
    bound(s.cursorSize, R::cursorSize);
    bound(s.cursorSmoothing, R::cursorSmoothing);
    bound(s.hideIdleAfter, R::hideIdleAfter);
    bound(s.enterDuration, R::cardAnimationSeconds);
    bound(s.exitDuration, R::cardAnimationSeconds);
    bound(s.enterBezier, defaultZoomCurve);
    bound(s.exitBezier, defaultZoomCurve);
    bound(s.autoZoomLevel, R::zoomLevel);
    return s;
}

ProjectState boundedToControls(ProjectState p)
{
    p.settings = boundedToControls(std::move(p.settings));
    bound(p.trimStart, R::sourceSeconds, 0);
    bound(p.trimEnd, R::sourceSeconds, 0);
    // Start and end are bounded separately and not compared with each other: 90000 and 90010 both
    // become 86400.
    boundEach(p.clips, [](Clip& clip) {
        bound(clip.start, R::sourceSeconds, 0);
        bound(clip.end, R::sourceSeconds, 0);
        bound(clip.speed, R::clipSpeed);
    });
    bound(p.cropLeft, R::cropFraction);
    bound(p.cropRight, R::cropFraction);
    bound(p.cropTop, R::cropFraction);
    bound(p.cropBottom, R::cropFraction);
    boundEach(p.zoomSegments, [](ZoomSegment& segment) { bound(segment); });
    bound(p.autoZoomLevel, R::zoomLevel, 1.8);
    bound(p.cursorSize, R::cursorSize, 1.0);
    bound(p.cursorSmoothing, R::cursorSmoothing, 0.5);
    // Zero is finite but no usable scale, so it becomes 1.0, as negative values do.
    positive(p.manualZoom, 1.0);
    finite(p.manualFocusX, 0.5);
    finite(p.manualFocusY, 0.5);
    bound(p.hideIdleAfter, R::hideIdleAfter);
    bound(p.playbackSpeed, R::clipSpeed);
    bound(p.enterDuration, R::cardAnimationSeconds);
    bound(p.exitDuration, R::cardAnimationSeconds);
    // The project keeps its curves as plain number lists, so these calls pick the list overload,
    // which has defaultZoomCurve built in.
    bound(p.enterBezier);
    bound(p.exitBezier);
    boundEach(p.annotations, [](Annotation& annotation) { bound(annotation); });
    boundEach(p.masks, [](MaskRegion& mask) { bound(mask); });
    boundEach(p.dwells, [](Dwell& dwell) {
        bound(dwell.time, R::sourceSeconds, 0);
        bound(dwell.duration, R::dwellSeconds, 1.0);
    });
    finite(p.cameraX);
    finite(p.cameraY);
    bound(p.cameraPadding, R::cameraPadding);
    bound(p.audioVolume, R::audioVolume);
    boundEach(p.audioTracks, [](AudioTrackState& track) { bound(track.volume, R::audioVolume, 1.0); });
    bound(p.cameraShadowOpacity, R::opacity);
    bound(p.cameraShadowSoftness, R::shadowSoftness);
    bound(p.cameraShadowX, R::shadowOffset);
    bound(p.cameraShadowY, R::shadowOffset);
    bound(p.cameraSize, R::cameraSize);
    bound(p.cameraRadiusPx, R::cameraRadiusPx);
    return p;
}

} // namespace ostrel
