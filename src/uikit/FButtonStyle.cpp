/*
 * Draws the button looks as layers: a rounded face, a white wash whose alpha follows the hover or
 * press progress, and the label. The text styles measure with the same font they paint with, so a
 * change to buttonFont reaches both. Painter opacity set by a style stays set on return, and a
 * caller that draws more has to reset it.
 */
#include "uikit/FButtonStyle.h"

#include "uikit/FButton.h"
#include "uikit/FHover.h"
#include "uikit/IconSet.h"
#include "uikit/TextLook.h"
#include "uikit/Theme.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace ostrel {

namespace {

constexpr qreal faceRadius = 9;

QFont buttonFont()
{
    return sizedFont(Theme::label(), 12, QFont::Medium);
}

QSize paddedLabelSize(const QAbstractButton& button)
{
    const QFontMetrics metrics(buttonFont());
    // Adds 12 px on each side and 6 px above and below, so a label 40 px wide asks for 64.
    return {metrics.horizontalAdvance(button.text()) + 24, metrics.height() + 12};
}

void fillFace(QPainter& painter, const QRectF& rect, qreal radius, const QColor& colour)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, colour);
}

void drawLabel(QPainter& painter, const QAbstractButton& button, const QColor& colour)
{
    const auto* styled = qobject_cast<const FButton*>(&button);
    if (styled && !styled->symbol().isEmpty()) {
        // In the 20 × 18 accessory button the icon is 12 px square at (4, 3); a smaller button
        // shrinks it.
        const qreal side = std::min<qreal>(12, std::min(button.width(), button.height()));
        IconSet::paint(painter, QRectF((button.width() - side) / 2, (button.height() - side) / 2, side, side),
                       styled->symbol(), colour);
        return;
    }
    painter.setPen(colour);
    painter.drawText(button.rect(), Qt::AlignCenter | Qt::TextSingleLine, button.text());
}

} // namespace

QSize FPrimaryButtonStyle::sizeFor(const QAbstractButton& button) const
{
    return paddedLabelSize(button);
}

void FPrimaryButtonStyle::paint(QPainter& painter, const QAbstractButton& button, const FButtonLook& look) const
{
    // Pressing dims the whole button at once, without animation.
    painter.setOpacity(look.down ? 0.8 : 1.0);
    fillFace(painter, button.rect(), faceRadius, tint_);
    painter.setFont(buttonFont());
    drawLabel(painter, button, Qt::white);
    // The wash may cover the label because both are white; the secondary style, whose label colour
    // comes from the theme, lays it underneath.
    fillFace(painter, button.rect(), faceRadius, Theme::white(0.09 * look.hover));
}

QSize FSecondaryButtonStyle::sizeFor(const QAbstractButton& button) const
{
    return paddedLabelSize(button);
}

void FSecondaryButtonStyle::paint(QPainter& painter, const QAbstractButton& button, const FButtonLook& look) const
{
    painter.setOpacity(look.down ? 0.8 : 1.0);
    fillFace(painter, button.rect(), faceRadius, Theme::fieldFill());
    fillFace(painter, button.rect(), faceRadius, Theme::white(0.06 * look.hover));
    painter.setFont(buttonFont());
    drawLabel(painter, button, Theme::primaryText());
}

void FAccessoryButtonStyle::paint(QPainter& painter, const QAbstractButton& button, const FButtonLook& look) const
{
    // Pressed wins over hovered; the press fades in and out over 0.1 s.
    const double hovered = 0.08 * look.hover;
    // Blends from the hover alpha to 0.16: fully hovered and half pressed gives 0.08 + 0.08 × 0.5
    // = 0.12, and a full press gives 0.16 whatever the hover.
    fillFace(painter, button.rect(), 5, Theme::white(hovered + (0.16 - hovered) * look.pressed));
    // The ink jumps to the primary colour on entry or press, so the mix shows only while the hover
    // fades out after the pointer has left.
    const QColor ink = look.hovering || look.down ? Theme::primaryText()
                                                  : FHover::mix(Theme::secondaryText(), Theme::primaryText(), look.hover);
    painter.setFont(button.font());
    drawLabel(painter, button, ink);
}

} // namespace ostrel
