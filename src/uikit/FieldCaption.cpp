#include "uikit/FieldCaption.h"

#include "uikit/Theme.h"

#include <QLabel>

namespace ostrel {

QLabel* makeFieldCaption(const QString& text, QWidget* parent)
{
    auto* caption = new QLabel(text, parent);
    caption->setFont(Theme::fieldLabel());
    caption->setTextFormat(Qt::PlainText);
    QPalette colours = caption->palette();
    colours.setColor(QPalette::WindowText, Theme::secondaryText());
    caption->setPalette(colours);
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return caption;
}

} // namespace ostrel
