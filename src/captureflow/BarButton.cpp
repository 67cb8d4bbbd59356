#include "captureflow/BarButton.h"

#include "uikit/IconSet.h"
#include "uikit/TextLook.h"
#include "uikit/Theme.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace ostrel {

namespace {

QFont buttonFont()
{
    return sizedFont(QFont(), 12, QFont::Medium);
}

} // namespace

BarButton::BarButton(const QString& symbol, const QString& text, QSize size, QWidget* parent)
    : QAbstractButton(parent)
    , symbol_(symbol)
    , size_(size)
{
    setText(text);
    setCursor(Qt::ArrowCursor);
    // Reached with Tab, never taken by a click: a click leaves the keyboard
    // where it was (the overlay keeps Return and Escape).
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void BarButton::setLook(const Look& look)
{
    look_ = look;
    update();
}

void BarButton::setSymbol(const QString& symbol)
{
    if (symbol_ == symbol)
        return;
    symbol_ = symbol;
    update();
}

QSize BarButton::sizeHint() const
{
    if (text().isEmpty())
        return size_;
    const QFontMetrics metrics(buttonFont());
    int width = metrics.horizontalAdvance(text()) + 32;
    if (!symbol_.isEmpty())
        width += look_.iconPoints + 6;
    return {std::max(width, size_.width()), size_.height()};
}

void BarButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BarButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void BarButton::hideEvent(QHideEvent* event)
{
    // No leave comes when the bar goes away under the pointer: shown again,
    // it would still look hovered wherever the pointer is then.
    hovered_ = false;
    QAbstractButton::hideEvent(event);
}

void BarButton::focusInEvent(QFocusEvent* event)
{
    // Focus a window hands out as it activates is not shown: only the
    // keyboard user's Tab draws the ring.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void BarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QPainterPath shape;
    if (look_.circle)
        shape.addEllipse(bounds);
    else
        shape.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(shape, look_.fill);
    if (hovered_ && isEnabled())
        painter.fillPath(shape, look_.hoverFill);
    if (hasFocus() && keyboardFocus_) {
        // Where the keyboard is: Space presses this button.
        QPainterPath ring;
        const QRectF inner = bounds.adjusted(1, 1, -1, -1);
        if (look_.circle)
            ring.addEllipse(inner);
        else
            ring.addRoundedRect(inner, inner.height() / 2, inner.height() / 2);
        painter.strokePath(ring, QPen(Theme::accent(), 2));
    }
    QColor tint = hovered_ && look_.hoverTint.isValid() ? look_.hoverTint : look_.tint;
    if (!isEnabled())
        tint.setAlphaF(tint.alphaF() * 0.4);
    const double icon = look_.iconPoints;
    if (text().isEmpty()) {
        if (!symbol_.isEmpty())
            IconSet::paint(painter, QRectF(bounds.center().x() - icon / 2, bounds.center().y() - icon / 2, icon, icon),
                           symbol_, tint);
        return;
    }
    const QFontMetricsF metrics(buttonFont());
    const double textWidth = metrics.horizontalAdvance(text());
    const double content = textWidth + (symbol_.isEmpty() ? 0 : icon + 6);
    double x = bounds.center().x() - content / 2;
    if (!symbol_.isEmpty()) {
        IconSet::paint(painter, QRectF(x, bounds.center().y() - icon / 2, icon, icon), symbol_, tint);
        x += icon + 6;
    }
    painter.setFont(buttonFont());
    painter.setPen(tint);
    painter.drawText(QRectF(x, 0, textWidth + 1, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace ostrel
