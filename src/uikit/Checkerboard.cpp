/*
 * Draws the check pattern straight onto a painter, which is also how the widget paints itself. The
 * faded variant first composes the pattern in an image of its own and then blends that image once,
 * so the white ground and the checks fade together.
 */
#include "uikit/Checkerboard.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace ostrel {

Checkerboard::Checkerboard(qreal square, QWidget* parent) : QWidget(parent), square_(square)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int Checkerboard::paint(QPainter& painter, const QRectF& rect, qreal square)
{
    painter.fillRect(rect, Qt::white);
    // Negated so that NaN is caught as well as zero and negative sizes.
    if (!(square > 0) || !std::isfinite(square))
        return 0;
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    const QColor grey(0, 0, 0, 64);
    // Counts the whole checks; the loops run one further for the partial ones. Width 50 with
    // square 16 gives 3, so columns 0 to 3 are visited and the last, from 48 to 64, is clipped at
    // 50.
    const int columns = int(rect.width() / square);
    const int rows = int(rect.height() / square);
    int drawn = 0;
    for (int row = 0; row <= rows; ++row) {
        for (int column = 0; column <= columns; ++column) {
            if ((row + column) % 2 != 0)
                continue;
            painter.fillRect(QRectF(rect.left() + column * square, rect.top() + row * square, square, square), grey);
            ++drawn;
        }
    }
    painter.restore();
    return drawn;
}

void Checkerboard::paintFaded(QPainter& painter, const QRect& rect, qreal square, qreal opacity)
{
    if (rect.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage layer((QSizeF(rect.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter checks(&layer);
        paint(checks, QRectF(QPointF(0, 0), QSizeF(rect.size())), square);
    }
    painter.save();
    // Multiplied, so an opacity already set on the painter still counts.
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(rect.topLeft(), layer);
    painter.restore();
}

void Checkerboard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), square_);
}

} // namespace ostrel

#include "moc_Checkerboard.cpp"
