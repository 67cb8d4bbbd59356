/*
 * Strips a QLineEdit of its frame, left inset and background in the constructor, and recolours its
 * text through the palette.
 */
#include "uikit/NoInsetTextField.h"

namespace ostrel {

namespace {

// QLineEditPrivate's fixed horizontal margin.
constexpr int builtInMargin = 2;

} // namespace

NoInsetTextField::NoInsetTextField(QWidget* parent)
    : QLineEdit(parent)
{
    setFrame(false);
    setTextMargins(-builtInMargin, 0, 0, 0);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAutoFillBackground(false);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    setPalette(colours);
}

void NoInsetTextField::setTextColor(const QColor& color)
{
    // Starting from the current palette keeps the transparent Base set in the constructor.
    QPalette colours = palette();
    colours.setColor(QPalette::Text, color);
    setPalette(colours);
}

} // namespace ostrel

#include "moc_NoInsetTextField.cpp"
