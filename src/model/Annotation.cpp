/*
 * Works out how an annotation appears at a given time: its opacity, its size factor and the
 * anchors it is placed by. The separate horizontal and vertical anchors take precedence, and the
 * single anchor fills in whichever is unset.
 */
#include "model/Annotation.h"

#include <algorithm>

namespace ostrel {
namespace {

constexpr double fadePerSecond = 4;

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
    // The fades take 0.25 at each end: with start 2 and end 5, t = 2.1 gives 0.4. An annotation
    // shorter than 0.5 never gets to 1; one of length 0.4 peaks at 0.8.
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

std::pair<AnnotationAnchorH, AnnotationAnchorV> Annotation::effectiveAnchors() const
{
    // A lone Top anchor, for example, gives Center and Top.
    return {anchorH.value_or(horizontalFrom(anchor)), anchorV.value_or(verticalFrom(anchor))};
}

std::pair<AnnotationAnchorH, AnnotationAnchorV> Annotation::placementAnchors() const
{
    auto [horizontal, vertical] = effectiveAnchors();
    // Pinned to the cursor, each side is swapped for its opposite, so Left and Top become Right
    // and Bottom; Center stays.
    if (pinToCursor.value_or(false)) {
        if (horizontal != AnnotationAnchorH::Center)
            horizontal = horizontal == AnnotationAnchorH::Left ? AnnotationAnchorH::Right : AnnotationAnchorH::Left;
        if (vertical != AnnotationAnchorV::Center)
            vertical = vertical == AnnotationAnchorV::Top ? AnnotationAnchorV::Bottom : AnnotationAnchorV::Top;
    }
    return {horizontal, vertical};
}

} // namespace ostrel
