#include "captureflow/BarButton.h"

#include "captureflow/PhoneOutlineIcon.h"
#include "uikit/IconSet.h"
#include "uikit/TextLook.h"
#include "uikit/Theme.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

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
    // A glyph of another width moves a text beside it.
    const bool resized = look.iconPoints != look_.iconPoints || look.phoneOutline != look_.phoneOutline;
    look_ = look;
    if (resized && !text().isEmpty())
        updateGeometry();
    update();
}

void BarButton::setOpacity(qreal opacity)
{
    if (opacity_ == opacity)
        return;
    opacity_ = opacity;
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
        width += int(std::ceil(glyphWidth())) + 6;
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

qreal BarButton::glyphWidth() const
{
    return look_.phoneOutline ? PhoneOutlineIcon::size(look_.iconPoints).width() : qreal(look_.iconPoints);
}

void BarButton::paintGlyph(QPainter& painter, QPointF centre, const QColor& tint) const
{
    const double icon = look_.iconPoints;
    if (look_.phoneOutline) {
        PhoneOutlineIcon::paint(painter, centre, icon, tint);
        return;
    }
    IconSet::paint(painter, QRectF(centre.x() - icon / 2, centre.y() - icon / 2, icon, icon), symbol_, tint,
                   look_.iconStroke);
}

void BarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    const QRectF bounds = rect();
    QPainterPath shape;
    if (look_.circle)
        shape.addEllipse(bounds);
    else
        shape.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(shape, look_.fill);
    if (hovered_ && isEnabled())
        painter.fillPath(shape, look_.hoverFill);
    if (look_.ring.isValid()) {
        // Stroked inside the edge: its path runs half a point in.
        const QRectF inner = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath ring;
        if (look_.circle)
            ring.addEllipse(inner);
        else
            ring.addRoundedRect(inner, inner.height() / 2, inner.height() / 2);
        painter.strokePath(ring, QPen(look_.ring, 1));
    }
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
    if (text().isEmpty()) {
        if (!symbol_.isEmpty())
            paintGlyph(painter, bounds.center(), tint);
        return;
    }
    const QFontMetricsF metrics(buttonFont());
    const double textWidth = metrics.horizontalAdvance(text());
    const double glyph = glyphWidth();
    const double content = textWidth + (symbol_.isEmpty() ? 0 : glyph + 6);
    double x = bounds.center().x() - content / 2;
    if (!symbol_.isEmpty()) {
        paintGlyph(painter, QPointF(x + glyph / 2, bounds.center().y()), tint);
        x += glyph + 6;
    }
    painter.setFont(buttonFont());
    painter.setPen(tint);
    painter.drawText(QRectF(x, 0, textWidth + 1, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace ostrel

#include "moc_BarButton.cpp"
