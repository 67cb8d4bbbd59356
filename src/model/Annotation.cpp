#include "model/Annotation.h"

#include "model/JsonFields.h"

#include <algorithm>

namespace ostrel {
namespace {

constexpr double fadePerSecond = 4;

template <class Chip, class Visitor>
void visitFields(Chip& a, Visitor&& field)
{
    field("id", a.id);
    field("start", a.start);
    field("end", a.end);
    field("text", a.text);
    field("x", a.x);
    field("y", a.y);
    field("anchor", a.anchor);
    field("alignment", a.alignment);
    field("size", a.size);
    field("anchorH", a.anchorH);
    field("anchorV", a.anchorV);
    field("pinToCursor", a.pinToCursor);
    field("light", a.light);
    field("radius", a.radius);
}

AnnotationAnchorH horizontalFrom(std::optional<AnnotationAnchor> anchor)
{
    if (anchor == AnnotationAnchor::Left)
        return AnnotationAnchorH::Left;
    if (anchor == AnnotationAnchor::Right)
        return AnnotationAnchorH::Right;
    return AnnotationAnchorH::Center;
}

AnnotationAnchorV verticalFrom(std::optional<AnnotationAnchor> anchor)
{
    if (anchor == AnnotationAnchor::Top)
        return AnnotationAnchorV::Top;
    if (anchor == AnnotationAnchor::Bottom)
        return AnnotationAnchorV::Bottom;
    return AnnotationAnchorV::Center;
}

} // namespace

double Annotation::opacity(double t) const
{
    if (!(t >= start && t <= end))
        return 0;
    return std::min({1.0, (t - start) * fadePerSecond, (end - t) * fadePerSecond});
}

double Annotation::sizeFactor() const
{
    switch (size.value_or(AnnotationSize::Medium)) {
    case AnnotationSize::Small: return 0.75;
    case AnnotationSize::Medium: return 1.0;
    case AnnotationSize::Large: return 1.45;
    }
    return 1.0;
}

std::pair<AnnotationAnchorH, AnnotationAnchorV> Annotation::placementAnchors() const
{
    auto horizontal = anchorH.value_or(horizontalFrom(anchor));
    auto vertical = anchorV.value_or(verticalFrom(anchor));
    if (pinToCursor.value_or(false)) {
        if (horizontal != AnnotationAnchorH::Center)
            horizontal = horizontal == AnnotationAnchorH::Left ? AnnotationAnchorH::Right : AnnotationAnchorH::Left;
        if (vertical != AnnotationAnchorV::Center)
            vertical = vertical == AnnotationAnchorV::Top ? AnnotationAnchorV::Bottom : AnnotationAnchorV::Top;
    }
    return {horizontal, vertical};
}

Annotation Annotation::fromJson(const JsonObject& object)
{
    return decodeFields<Annotation>(object, [](auto& a, auto&& f) { visitFields(a, f); });
}

OrderedJson toJson(const Annotation& annotation)
{
    return encodeFields(annotation, [](auto& a, auto&& f) { visitFields(a, f); });
}

std::size_t hashValue(const Annotation& annotation)
{
    return hashFields(annotation, [](auto& a, auto&& f) { visitFields(a, f); });
}

} // namespace ostrel
