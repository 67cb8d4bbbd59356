#include "uikit/Checkerboard.h"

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
    if (!(square > 0) || !std::isfinite(square))
        return 0;
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    const QColor grey(0, 0, 0, 64);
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

void Checkerboard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), square_);
}

} // namespace ostrel
