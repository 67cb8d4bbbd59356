#pragma once
// The light-and-grey check pattern shown behind translucent colours: a white
// ground with black checks at 0.25 opacity wherever row + column is even, the
// top-left check grey, partial last row and column included.

#include <QRectF>
#include <QWidget>

class QPainter;

namespace ostrel {

class Checkerboard : public QWidget {
    Q_OBJECT
public:
    // `square`: the side of one check in logical pixels; must be positive
    // (anything else draws the white ground only).
    explicit Checkerboard(qreal square, QWidget* parent = nullptr);

    qreal square() const { return square_; }

    // Fills `rect` (the pattern anchored at its top-left corner). Returns the
    // number of grey checks drawn.
    static int paint(QPainter& painter, const QRectF& rect, qreal square);
    // The pattern laid over what `painter` holds at `opacity`, as this
    // widget shows with an opacity effect: the checks are composed first,
    // then faded as one picture.
    static void paintFaded(QPainter& painter, const QRect& rect, qreal square, qreal opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal square_;
};

} // namespace ostrel
