/*
 * Keeps a toggle state in on_, apart from QAbstractButton's own checked state. A click flips it,
 * asks for a repaint and emits flipped; setOn changes it silently, so an owner can write the
 * model's value back without causing another edit.
 */
#include "settingspanel/CornerStyleButton.h"

#include "uikit/FHover.h"
#include "uikit/IconSet.h"
#include "uikit/Theme.h"
#include "uikit/Tooltip.h"

#include <QPainter>
#include <QPainterPath>

namespace ostrel {

CornerStyleButton::CornerStyleButton(bool isOn, QWidget* parent)
    : QAbstractButton(parent)
    , on_(isOn)
    , hover_(new FHover(this))
{
    setFixedSize(20, 18);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Continuous corners"));
    tooltip(this, QStringLiteral("Continuous corners"), std::nullopt, 0, 0.5);
    connect(this, &QAbstractButton::clicked, this, [this] {
        on_ = !on_;
        update();
        // Emitted last, so a slot that reads isOn() already gets the new state.
        emit flipped(on_);
    });
}

void CornerStyleButton::setOn(bool on)
{
    if (on_ == on)
        return;
    on_ = on;
    update();
}

void CornerStyleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool hovering = hover_->hovering();
    // Stays transparent when the button is off and not hovered, leaving only the symbol visible.
    QColor fill = Qt::transparent;
    if (on_) {
        fill = Theme::accent();
        fill.setAlphaF(hovering ? 0.32f : 0.2f);
    } else if (hovering) {
        fill = QColor(255, 255, 255, 20); // white at 0.08 in both appearances
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 5, 5);
    painter.fillPath(shape, fill);
    const QColor tint = on_ ? Theme::accent() : (hovering ? Theme::primaryText() : Theme::secondaryText());
    IconSet::paint(painter, QRectF(5, 4, 10, 10), QStringLiteral("viewfinder"), tint);
}

} // namespace ostrel

#include "moc_CornerStyleButton.cpp"
