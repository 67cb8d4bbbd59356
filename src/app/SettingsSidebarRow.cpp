/*
 * Paints a checkable button as a sidebar row: background, badge with symbol, then title. The
 * checked state chooses the colours, and while unchecked the hover helper blends in a fainter
 * background. sizeHint() and paintEvent() share the constants below, so the measured and the
 * painted layout agree.
 */
#include "app/SettingsSidebarRow.h"

#include "uikit/FHover.h"
#include "uikit/IconSet.h"
#include "uikit/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace ostrel {
namespace {

constexpr int paddingX = 8;
constexpr int paddingY = 5;
constexpr int square = 20;
constexpr int gap = 8;
constexpr qreal symbolSize = 11;

} // namespace

SettingsSidebarRow::SettingsSidebarRow(const QString& title, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent)
    , symbol_(symbol)
    , hover_(new FHover(this))
{
    setText(title);
    setCheckable(true);
    // Checking one row unchecks its siblings, which holds only among buttons with the same parent.
    setAutoExclusive(true);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SettingsSidebarRow::sizeHint() const
{
    // A title 60 pixels wide gives 8 + 20 + 8 + 60 + 8 = 104; the height is 5 + 20 + 5 = 30.
    const int textWidth = QFontMetrics(Theme::label()).horizontalAdvance(text());
    return {paddingX + square + gap + textWidth + paddingX, paddingY + square + paddingY};
}

void SettingsSidebarRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = Theme::pick(0xF0F0F0, 0x232323);
    QColor background = fill;
    if (!isChecked()) {
        QColor faint = fill;
        faint.setAlphaF(0.6f);
        // Both ends have the fill's colour and differ only in alpha, 0 and 0.6, so hovering
        // changes the strength and not the tint.
        background = hover_->mix(QColor(fill.red(), fill.green(), fill.blue(), 0), faint);
    }
    if (background.alpha() > 0) {
        QPainterPath row;
        row.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(row, background);
    }

    const QRectF badge(paddingX, (height() - square) / 2.0, square, square);
    QPainterPath badgePath;
    badgePath.addRoundedRect(badge, 5, 5);
    painter.fillPath(badgePath, isChecked() ? Theme::accent() : fill);
    const QRectF glyph(badge.center() - QPointF(symbolSize / 2, symbolSize / 2), QSizeF(symbolSize, symbolSize));
    IconSet::paint(painter, glyph, symbol_, isChecked() ? QColor(Qt::white) : Theme::secondaryText());

    painter.setFont(Theme::label());
    painter.setPen(Theme::primaryText());
    // The badge ends at 28, so the title starts at 36; a row 140 wide leaves it 96 pixels, and
    // longer text is elided.
    const QRect title(int(badge.right()) + gap, 0, width() - int(badge.right()) - gap - paddingX, height());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetrics(Theme::label()).elidedText(text(), Qt::ElideRight, title.width()));
}

} // namespace ostrel

#include "moc_SettingsSidebarRow.cpp"
