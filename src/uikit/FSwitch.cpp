/*
 * Paints a checkable button as a capsule with a sliding knob. QAbstractButton keeps the checked
 * state; its toggled signal, raised by clicks and by setChecked() alike, sets the target of a
 * transition. Its value between 0 and 1 drives both the tint and the knob position in
 * paintEvent().
 */
#include "uikit/FSwitch.h"

#include "uikit/Theme.h"
#include "uikit/TimedTransition.h"

#include <QPainter>
#include <QPainterPath>

namespace ostrel {

FSwitch::FSwitch(QWidget* parent)
    : QAbstractButton(parent)
    , knob_(new TimedTransition(150, TimedTransition::easeInOut(), 0, this))
{
    setCheckable(true);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    connect(knob_, &TimedTransition::changed, this, qOverload<>(&QWidget::update));
    // Slides only while visible, so a state set before the switch is shown appears in place.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) { knob_->setTarget(on ? 1 : 0, isVisible()); });
}

void FSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal on = knob_->value();
    QPainterPath capsule;
    capsule.addRoundedRect(track, track.height() / 2, track.height() / 2);
    const QColor off = Theme::contrast(0.18);
    QColor fill = Theme::accent();
    // Blends each channel from the off tint to the accent, with alpha ending at fully opaque
    // whatever the accent's own alpha.
    fill.setRgbF(off.redF() + (fill.redF() - off.redF()) * float(on), off.greenF() + (fill.greenF() - off.greenF()) * float(on),
                 off.blueF() + (fill.blueF() - off.blueF()) * float(on), off.alphaF() + (1 - off.alphaF()) * float(on));
    painter.fillPath(capsule, fill);
    const qreal knob = track.height() - 2;
    // The knob keeps a 1 px margin inside the track. At 26 by 15 the track is 25 by 14 and the
    // knob 12 wide, which leaves 11 px of travel: its left edge runs from 1.5 to 12.5.
    const QRectF knobRect(track.left() + 1 + (track.width() - 2 - knob) * on, track.top() + 1, knob, knob);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    // Drawn before the knob and half a pixel lower, so just a thin shadow shows beneath it.
    painter.drawEllipse(knobRect.translated(0, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);
    // Space flips it once Tab has reached it: the ring says where that is.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setPen(QPen(Theme::primaryText(), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(capsule);
    }
}

} // namespace ostrel

#include "moc_FSwitch.cpp"
