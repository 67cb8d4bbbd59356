#pragma once
// A control's text set up in one call: its font at a pixel size and weight,
// and the colour its text is drawn in. Sizes are logical pixels. Main thread
// only (fonts and palettes).

#include <QFont>
#include <QPalette>

class QColor;
class QWidget;

namespace ostrel {

// `base` at `pixelSize`; every other property of `base`, its weight too, stays.
QFont sizedFont(QFont base, int pixelSize);
// `base` at `pixelSize` and `weight`.
QFont sizedFont(QFont base, int pixelSize, QFont::Weight weight);

// Gives `widget` `font` and draws its text in `colour`: the palette's `role`,
// WindowText for a label, Text for a line edit.
void setTextLook(QWidget& widget, const QFont& font, const QColor& colour,
                 QPalette::ColorRole role = QPalette::WindowText);

} // namespace ostrel
