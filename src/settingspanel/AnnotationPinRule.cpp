/*
 * Decides whether a pinned annotation must give up its centred position, and cuts text to the
 * limit. It only returns the move; the caller writes it.
 */
#include "settingspanel/AnnotationPinRule.h"

#include "uikit/GraphemeCount.h"

namespace ostrel {

std::optional<AnchorMove> pinnedAnchorMove(const Annotation& afterWrite, AnnotationWrite write)
{
    if (!afterWrite.pinToCursor.value_or(false))
        return std::nullopt;
    const auto [horizontal, vertical] = afterWrite.effectiveAnchors();
    if (horizontal != AnnotationAnchorH::Center || vertical != AnnotationAnchorV::Center)
        return std::nullopt;
    if (write == AnnotationWrite::HorizontalAnchor)
        return AnchorMove(AnnotationAnchorV::Top);
    // Reached after a vertical or pin write: Center and Center becomes Left and Center.
    return AnchorMove(AnnotationAnchorH::Left);
}

QString limitedAnnotationText(const QString& text) { return leadingGraphemes(text, annotationTextLimit); }

} // namespace ostrel
