/*
 * Paints a push button by handing its style the current hover and press state, leaving size,
 * colours and label to that style. The base class's pressed and released signals drive a timed
 * press value, whose changes trigger repaints. The keyboard focus ring is drawn last, over the
 * style's work.
 */
#include "uikit/FButton.h"

#include "uikit/FButtonStyle.h"
#include "uikit/FHover.h"
#include "uikit/Theme.h"
#include "uikit/TimedTransition.h"

#include <QPainter>

namespace ostrel {

// The press transition reads its duration from style_, so style_ must stay declared ahead of
// pressed_. A fade of 0 ms becomes a duration of 1 here, and the handlers below then pass false to
// setTarget.
FButton::FButton(std::unique_ptr<FButtonStyle> style, const QString& text, QWidget* parent)
    : QAbstractButton(parent)
    , style_(std::move(style))
    , hover_(new FHover(this))
    , pressed_(new TimedTransition(std::max(1, style_->pressFadeMs()), TimedTransition::easeOut(), 0, this))
{
    setText(text);
    setSizePolicy(style_->horizontalPolicy(), QSizePolicy::Fixed);
    connect(pressed_, &TimedTransition::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::pressed, this, [this] { pressed_->setTarget(1, style_->pressFadeMs() > 0); });
    connect(this, &QAbstractButton::released, this, [this] { pressed_->setTarget(0, style_->pressFadeMs() > 0); });
}

// Defined here, where FButtonStyle is complete, because unique_ptr needs that to delete it.
FButton::~FButton() = default;

void FButton::setSymbol(const QString& symbol)
{
    symbol_ = symbol;
    updateGeometry();
    update();
}

bool FButton::hovering() const
{
    return hover_->hovering();
}

QSize FButton::sizeHint() const
{
    return style_->sizeFor(*this);
}

QSize FButton::minimumSizeHint() const
{
    return style_->horizontalPolicy() == QSizePolicy::Expanding ? QSize(0, sizeHint().height()) : sizeHint();
}

void FButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled button does not answer the pointer: no hover mark.
    const bool enabled = isEnabled();
    style_->paint(painter, *this,
                  {enabled ? hover_->progress() : 0, pressed_->value(), enabled && hover_->hovering(), isDown()});
    if (showsFocusRing()) {
        // The style may leave the painter at reduced opacity, as the primary one does at 0.8 while
        // held down.
        painter.setOpacity(1);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::primaryText(), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
}

bool FButton::showsFocusRing() const
{
    // Drawn once the keyboard has moved the focus, as the platform's own
    // buttons do; a click alone shows none.
    return hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

} // namespace ostrel

#include "moc_FButton.cpp"
