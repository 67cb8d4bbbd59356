/*
 * Small helpers that resize a copy of a font and apply a font and text colour to a widget.
 */
#include "uikit/TextLook.h"

#include <QWidget>

namespace ostrel {

QFont sizedFont(QFont base, int pixelSize)
{
    base.setPixelSize(pixelSize);
    return base;
}

QFont sizedFont(QFont base, int pixelSize, QFont::Weight weight)
{
    base.setPixelSize(pixelSize);
    base.setWeight(weight);
    return base;
}

void setTextLook(QWidget& widget, const QFont& font, const QColor& colour, QPalette::ColorRole role)
{
    widget.setFont(font);
    // Edits a copy of the widget's current palette, so its other roles keep their colours.
    QPalette palette = widget.palette();
    palette.setColor(role, colour);
    widget.setPalette(palette);
}

} // namespace ostrel
