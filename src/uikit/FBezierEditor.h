#pragma once
// The editor of a custom bezier easing: a plot with the curve and its two
// draggable control points (Shift locks a drag to its larger axis), and
// below it an inline text field with the four numbers, committed on Return,
// focus loss or a click outside. x stays in 0…1; y may leave it (dragging
// keeps it in -0.5…1.5, typing does not limit it). curveEdited() reports
// each change the user makes. Main thread only.

#include "uikit/BezierText.h"

#include <QWidget>

#include <optional>

namespace ostrel {

class FInlineTextField;

class FBezierPlot : public QWidget {
    Q_OBJECT
public:
    explicit FBezierPlot(QWidget* parent = nullptr);

    BezierHandles curve() const { return curve_; }
    void setCurve(const BezierHandles& curve);
    // The plot square inside the block and the point of a curve value in it.
    QRectF plotRect() const;
    QPointF pointFor(double x, double y) const;

signals:
    void curveEdited(const BezierHandles& curve);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    BezierHandles curve_;
    int dragging_ = 0; // 1 or 2 while a knob is dragged
    QPointF pressAt_;
    std::optional<QPointF> dragStart_;
};

class FBezierEditor : public QWidget {
    Q_OBJECT
public:
    explicit FBezierEditor(const BezierHandles& curve, QWidget* parent = nullptr);

    BezierHandles curve() const { return plot_->curve(); }
    // A change from outside; the text follows unless the user is typing.
    void setCurve(const BezierHandles& curve);
    FBezierPlot* plot() const { return plot_; }
    FInlineTextField* textField() const { return field_; }

signals:
    void curveEdited(const BezierHandles& curve);

private:
    void syncText();
    void commit();

    FBezierPlot* plot_;
    FInlineTextField* field_;
};

} // namespace ostrel
