/*
 * Measures and paints a capsule button from the tint, height and padding it was given, using one
 * label font for both steps so that the measured width fits the drawn text.
 */
#include "app/AccentCapsuleStyle.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ostrel {
namespace {

QFont labelFont()
{
    QFont font;
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

QSize AccentCapsuleStyle::sizeFor(const QAbstractButton& button) const
{
    // Rounded up, so a fraction of a pixel never cuts the label.
    const int label = static_cast<int>(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(button.text())));
    return {label + 2 * padding_, height_};
}

void AccentCapsuleStyle::paint(QPainter& painter, const QAbstractButton& button, const FButtonLook& look) const
{
    const QRectF face = button.rect();
    const qreal radius = face.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(face, radius, radius);
    painter.fillPath(capsule, tint_);
    painter.setFont(labelFont());
    painter.setPen(Qt::white);
    painter.drawText(face, Qt::AlignCenter | Qt::TextSingleLine, button.text());
    QColor veil(Qt::white);
    // The veil follows the hover fade: a hover of 0.5 gives an alpha of 0.045.
    veil.setAlphaF(static_cast<float>(hoverVeil * look.hover));
    painter.fillPath(capsule, veil);
}

} // namespace ostrel
