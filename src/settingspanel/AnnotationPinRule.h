#pragma once
// A chip pinned to the pointer is offset from it and never centred on both
// axes. After one of the editor's writes (of the horizontal anchor, the
// vertical anchor or the pin itself), this says which anchor to move so the
// pinned chip keeps an offset: writing the horizontal anchor moves the
// vertical one to the top; the other two writes move the horizontal one to
// the left. Nothing when the chip is not pinned or not centred on both.

#include "model/Annotation.h"

#include <optional>
#include <variant>

namespace ostrel {

enum class AnnotationWrite { HorizontalAnchor, VerticalAnchor, Pin };

using AnchorMove = std::variant<AnnotationAnchorH, AnnotationAnchorV>;

std::optional<AnchorMove> pinnedAnchorMove(const Annotation& afterWrite, AnnotationWrite write);

// The text as the field stores it: its first 40 user-perceived characters.
inline constexpr int annotationTextLimit = 40;
QString limitedAnnotationText(const QString& text);

} // namespace ostrel
