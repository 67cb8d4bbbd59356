/*
 * Sizes and paints the toolbar buttons by shape. Painting goes from back to front: the card, a
 * faint white layer that follows the hover progress, then the text, or the accent border and the
 * symbol. The style keeps only its shape and symbol size; enabled, active and hover states are
 * read from the button and the look at each paint.
 */
#include "timeline/TimelineCardStyle.h"

#include "uikit/FButton.h"
#include "uikit/FHover.h"
#include "uikit/IconSet.h"
#include "uikit/Theme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace ostrel {

namespace {

// A rectangle rounded on its right corners only.
QPainterPath trailingRounded(const QRectF& rect, double radius)
{
    // Runs clockwise from the top left. Each arc turns by -90 degrees in a box of 2 × radius: from
    // 90 to 0 at the top right, from 0 to -90 at the bottom right.
    QPainterPath path;
    path.moveTo(rect.topLeft());
    path.lineTo(rect.right() - radius, rect.top());
    path.arcTo(QRectF(rect.right() - 2 * radius, rect.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - radius);
    path.arcTo(QRectF(rect.right() - 2 * radius, rect.bottom() - 2 * radius, 2 * radius, 2 * radius), 0, -90);
    path.lineTo(rect.bottomLeft());
    path.closeSubpath();
    return path;
}

} // namespace

// A button that never had the property set counts as inactive.
bool TimelineCardStyle::isActive(const QAbstractButton& button) { return button.property("active").toBool(); }

QSize TimelineCardStyle::sizeFor(const QAbstractButton& button) const
{
    switch (shape_) {
    case Shape::Card:
        return {34, 26};
    case Shape::PlayButton:
        return {44, 26};
    case Shape::TrailingText:
        // Measured in the font that paint uses, plus about 10 on each side.
        return {int(QFontMetricsF(Theme::label()).horizontalAdvance(button.text())) + 20, 26};
    }
    return {34, 26};
}

void TimelineCardStyle::paint(QPainter& painter, const QAbstractButton& button, const FButtonLook& look) const
{
    const QRectF rect = button.rect();
    const bool enabled = button.isEnabled();
    const bool active = isActive(button);
    const double hover = enabled ? look.hover : 0;
    painter.setPen(Qt::NoPen);
    if (shape_ == Shape::TrailingText) {
        const QPainterPath face = trailingRounded(rect, 8);
        painter.fillPath(face, Theme::pick(0xF0F0F0, 0x232323));
        painter.fillPath(face, Theme::white(0.05 * hover));
        // Set after the card is filled, so disabling dims only the text.
        painter.setOpacity(enabled ? 1.0 : 0.3);
        painter.setFont(Theme::label());
        painter.setPen(Theme::primaryText());
        painter.drawText(rect, Qt::AlignCenter, button.text());
        return;
    }
    painter.setBrush(Theme::pick(0xF0F0F0, 0x232323));
    painter.drawRoundedRect(rect, 8, 8);
    painter.setBrush(Theme::white(0.05 * hover));
    painter.drawRoundedRect(rect, 8, 8);
    if (shape_ == Shape::Card && active) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::accent(), 1.5));
        // Half the 1.5 pen is 0.75; insetting by that keeps the border within the card, and the
        // radius shrinks alike from 8 to 7.25.
        painter.drawRoundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), 7.25, 7.25);
    }
    // Hovering brightens at once; once it ends, the ink follows the remaining hover progress back.
    const bool bright = shape_ == Shape::PlayButton || active || look.hovering;
    const QColor ink = bright ? Theme::primaryText() : FHover::mix(Theme::secondaryText(), Theme::primaryText(), hover);
    const auto* fbutton = qobject_cast<const FButton*>(&button);
    const QString symbol = fbutton ? fbutton->symbol() : QString();
    const QRectF icon(rect.center().x() - symbolSize_ / 2, rect.center().y() - symbolSize_ / 2, symbolSize_,
                      symbolSize_);
    IconSet::paint(painter, icon, symbol, ink);
}

} // namespace ostrel
