/*
 * Draws a button as a single line of text whose underline depends on the hover state at the moment
 * of painting. The FHover child holds that state, and its signal requests the repaint that adds or
 * removes the line.
 */
#include "uikit/FLink.h"

#include "uikit/FHover.h"
#include "uikit/Theme.h"

#include <QPainter>

namespace ostrel {

FLink::FLink(const QString& title, const QFont& font, QWidget* parent)
    : QAbstractButton(parent)
    , hover_(new FHover(this))
{
    setText(title);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(hover_, &FHover::hoveringChanged, this, qOverload<>(&QWidget::update));
}

bool FLink::underlined() const
{
    return !hover_->hovering();
}

QSize FLink::sizeHint() const
{
    const QFontMetrics metrics(font());
    // With the Fixed size policy a layout gives the link exactly this size, so it must fit the
    // whole title.
    return {metrics.horizontalAdvance(text()) + 1, metrics.height()};
}

void FLink::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QFont face = font();
    face.setUnderline(underlined());
    painter.setFont(face);
    painter.setPen(Theme::primaryText());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

} // namespace ostrel

#include "moc_FLink.cpp"
