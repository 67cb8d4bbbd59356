#pragma once
// What is shared by the Animation group and the zoom segment editor: the
// conversion between the model's bezier record and the kit's, the glyphs
// the easing and effect dropdowns draw, and the direction labels of the
// slide effect.

#include "model/BezierCurve.h"
#include "model/CardEasing.h"
#include "model/StyleEnums.h"
#include "uikit/BezierText.h"
#include "uikit/FDropdown.h"

#include <functional>

namespace ostrel {

BezierHandles handlesOf(const BezierCurve& curve);
BezierCurve curveOf(const BezierHandles& handles);

// The colour of a dropdown glyph: white on the selected row, else the
// secondary text colour.
QColor dropdownGlyphTint(bool selected);

// Draws a symbol glyph for the value (the painter gets the symbol's name).
FDropdown::GlyphPainter symbolGlyphs(std::function<QString(const QVariant&)> symbolFor);

// Draws the easing's curve; `custom` draws `curve`, which the caller reads
// when the row is painted, so it follows the curve being edited.
void paintEasingGlyph(QPainter& painter, const QRectF& rect, CardEasing easing, const BezierCurve& curve,
                      bool selected);

// The arrow of a slide direction. With travel (the intro) the arrow shows
// where the card moves, away from the side the direction names.
QString slideDirectionArrow(SlideDirection direction, bool arrowsShowTravel);

} // namespace ostrel
