/*
 * Paints one rounded background, with the corners chosen by the current join, at a fixed height
 * that leaves the width to the layout.
 */
#include "uikit/FieldBox.h"

#include "uikit/Theme.h"

#include <QPainter>

namespace ostrel {

FieldBox::FieldBox(FFieldJoin join, QWidget* parent)
    : QWidget(parent)
    , join_(join)
{
    setFixedHeight(boxHeight);
}

void FieldBox::setJoin(FFieldJoin join)
{
    join_ = join;
    // The join affects only painting, so a repaint is enough.
    update();
}

void FieldBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(fieldBoxPath(rect(), join_, radius), Theme::fieldFill());
}

} // namespace ostrel

#include "moc_FieldBox.cpp"
