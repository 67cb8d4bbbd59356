/*
 * Draws one line of text as a fixed-height heading; the stored title feeds the painting, the size
 * hint and the accessible name, so setTitle() refreshes all three.
 */
#include "uikit/SectionHeader.h"

#include "uikit/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace ostrel {

SectionHeader::SectionHeader(const QString& title, QWidget* parent) : QWidget(parent), title_(title)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(title);
}

void SectionHeader::setTitle(const QString& title)
{
    title_ = title;
    setAccessibleName(title);
    updateGeometry();
    update();
}

QSize SectionHeader::sizeHint() const
{
    // Rounded up so a fractional width is not cut off: an advance of 61.2 asks for 62.
    const QFontMetricsF metrics(Theme::header());
    return {int(std::ceil(metrics.horizontalAdvance(title_))), int(std::ceil(metrics.height()))};
}

void SectionHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(Theme::header());
    painter.setPen(Theme::primaryText());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, title_);
}

} // namespace ostrel

#include "moc_SectionHeader.cpp"
