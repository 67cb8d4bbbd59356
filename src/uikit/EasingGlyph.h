#pragma once
// A 16 × 13 picture of one easing curve. The kit sits below the editor
// model, so the curve comes in as a function of progress (the model's own
// easing, so the glyph shows exactly the curve the animation follows).
// Values from -0.15 to 1.15 span the height, so an overshoot stays inside.

#include <QColor>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <vector>

namespace ostrel {

class EasingGlyph : public QWidget {
    Q_OBJECT
public:
    using Curve = std::function<double(double progress)>;
    static constexpr QSize glyphSize{16, 13};

    EasingGlyph(Curve curve, QColor tint, QWidget* parent = nullptr);

    void setCurve(Curve curve);
    void setTint(const QColor& tint);
    QSize sizeHint() const override { return glyphSize; }

    // The 25 points of the drawn line for progress 0, 1/24, …, 1 in `rect`.
    static std::vector<QPointF> points(const Curve& curve, const QRectF& rect);
    // Strokes the curve into `rect`: 1.3 px, round caps and joins.
    static void paint(QPainter& painter, const QRectF& rect, const Curve& curve, const QColor& tint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Curve curve_;
    QColor tint_;
};

} // namespace ostrel
