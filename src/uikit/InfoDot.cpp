/*
 * Draws a tinted icon whose opacity follows the hover state, and hands its text to both the
 * tooltip and the accessible name.
 */
#include "uikit/InfoDot.h"

#include "uikit/FHover.h"
#include "uikit/IconSet.h"
#include "uikit/Theme.h"
#include "uikit/Tooltip.h"

#include <QPainter>

namespace ostrel {

InfoDot::InfoDot(const QString& text, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , hover_(new FHover(this))
{
    setFixedSize(sizeHint());
    setAccessibleName(text);
    tooltip(this, text, std::nullopt, 0, tooltipDelaySeconds);
}

void InfoDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = Theme::secondaryText();
    QColor plain = base;
    // Scaling the theme colour's own alpha keeps a translucent colour translucent: 0.5 becomes
    // 0.275 here.
    plain.setAlphaF(base.alphaF() * 0.55f);
    QColor hovered = base;
    hovered.setAlphaF(base.alphaF() * 0.95f);
    const qreal side = 10;
    // A 10-unit icon in the 12-unit widget leaves a margin of 1 on each side.
    IconSet::paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), QStringLiteral("info.circle"),
                   hover_->mix(plain, hovered));
}

} // namespace ostrel

#include "moc_InfoDot.cpp"
