#include "model/ZoomSegment.h"

#include "model/JsonFields.h"

#include <algorithm>

namespace ostrel {
namespace {

template <class Segment, class Visitor>
void visitFields(Segment& s, Visitor&& field)
{
    field("id", s.id);
    field("start", s.start);
    field("end", s.end);
    field("level", s.level);
    field("mode", s.mode);
    field("focusX", s.focusX);
    field("focusY", s.focusY);
    field("inAnim", s.inAnim);
    field("inDuration", s.inDuration);
    field("inBezier", s.inBezier);
    field("outMatchesIn", s.outMatchesIn);
    field("outAnim", s.outAnim);
    field("outDuration", s.outDuration);
    field("outBezier", s.outBezier);
    field("tiltDX", s.tiltDX);
    field("tiltDY", s.tiltDY);
}

ZoomSegment::Transition transition(const std::optional<ZoomAnim>& anim, const std::optional<double>& seconds,
                                   const std::optional<BezierCurve>& curve)
{
    ZoomSegment::Transition result;
    result.kind = anim.value_or(ZoomAnim::Smooth);
    result.seconds = result.kind == ZoomAnim::Instant
                         ? zoomFrameSeconds
                         : std::max(minimumZoomTransitionSeconds, seconds.value_or(defaultZoomTransitionSeconds));
    result.curve = curve.value_or(defaultZoomCurve);
    return result;
}

} // namespace

double ZoomSegment::resolvedLevel(double defaultLevel) const
{
    return std::max(1.0, level.value_or(defaultLevel));
}

ZoomSegment::Transition ZoomSegment::zoomIn() const
{
    return transition(inAnim, inDuration, inBezier);
}

ZoomSegment::Transition ZoomSegment::zoomOut() const
{
    if (outMatchesIn.value_or(true))
        return zoomIn();
    return transition(outAnim, outDuration, outBezier);
}

ZoomSegment ZoomSegment::fromJson(const JsonObject& object)
{
    return decodeFields<ZoomSegment>(object, [](auto& s, auto&& f) { visitFields(s, f); });
}

OrderedJson toJson(const ZoomSegment& segment)
{
    return encodeFields(segment, [](auto& s, auto&& f) { visitFields(s, f); });
}

std::size_t hashValue(const ZoomSegment& segment)
{
    return hashFields(segment, [](auto& s, auto&& f) { visitFields(s, f); });
}

} // namespace ostrel
