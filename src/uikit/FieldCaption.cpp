/*
 * Builds a one-line label whose text never dictates its column's width.
 */
#include "uikit/FieldCaption.h"

#include "uikit/TextLook.h"
#include "uikit/Theme.h"

#include <QLabel>

namespace ostrel {

QLabel* makeFieldCaption(const QString& text, QWidget* parent)
{
    auto* caption = new QLabel(text, parent);
    setTextLook(*caption, Theme::fieldLabel(), Theme::secondaryText());
    caption->setTextFormat(Qt::PlainText);
    // Ignored width lets a long caption be cut instead of widening the layout.
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return caption;
}

} // namespace ostrel
