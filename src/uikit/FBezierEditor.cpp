/*
 * Edits a cubic easing curve by dragging two knobs or by typing. The plot holds the one copy of
 * the curve; the text field is always rewritten from it. A drag goes from the plot's mouse
 * handlers through its curveEdited signal to the editor, which refreshes the text and passes the
 * signal on. Typed text takes the other way, from commit into the plot. Setting a curve from code
 * emits nothing, in the plot as in the editor, so an owner's update does not come back as an edit.
 */
#include "uikit/FBezierEditor.h"

#include "uikit/FInlineTextField.h"
#include "uikit/FieldBox.h"
#include "uikit/FieldCaption.h"
#include "uikit/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

// Larger than the drawn radius of 4.5, so a knob can be caught from a little outside.
constexpr qreal knobHitRadius = 11;
constexpr qreal knobDiameter = 9;

QColor withOpacity(QColor colour, qreal opacity)
{
    // Scales the alpha the theme colour already has instead of replacing it.
    colour.setAlphaF(colour.alphaF() * float(opacity));
    return colour;
}

} // namespace

FBezierPlot::FBezierPlot(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(170);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(60);
}

void FBezierPlot::setCurve(const BezierHandles& curve)
{
    curve_ = curve;
    update();
}

QRectF FBezierPlot::plotRect() const
{
    // At least a pixel, so that reading a pointer position never divides by zero.
    const qreal side = std::max<qreal>(1, std::min(width() - 28, height() - 64));
    return {(width() - side) / 2, (height() - side) / 2, side, side};
}

// Curve values grow upwards and widget coordinates downwards, so y is taken off the bottom edge.
// Values outside 0 to 1 land outside the square.
QPointF FBezierPlot::pointFor(double x, double y) const
{
    const QRectF r = plotRect();
    return {r.left() + r.width() * x, r.bottom() - r.height() * y};
}

void FBezierPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath block;
    block.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(block, Theme::fieldFill());
    // Handles may lie beyond the square, and the clip keeps their lines and knobs within the
    // rounded block.
    painter.setClipPath(block);

    const QRectF r = plotRect();
    const QColor grid = withOpacity(Theme::secondaryText(), 0.55);
    painter.setPen(QPen(grid, 1));
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.drawLine(r.topRight(), r.bottomRight());
    QPen dashed(grid, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dashed.setDashPattern({4, 4}); // in pen widths; the pen is 1 px wide
    painter.setPen(dashed);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.bottomLeft(), r.bottomRight());

    const QPointF start = pointFor(0, 0);
    const QPointF end = pointFor(1, 1);
    const QPointF c1 = pointFor(curve_.x1, curve_.y1);
    const QPointF c2 = pointFor(curve_.x2, curve_.y2);
    painter.setPen(QPen(withOpacity(Theme::secondaryText(), 0.45), 1));
    painter.drawLine(start, end);
    painter.setPen(QPen(withOpacity(Theme::primaryText(), 0.7), 1));
    painter.drawLine(start, c1);
    painter.drawLine(end, c2);
    QPainterPath curve(start);
    curve.cubicTo(c1, c2, end);
    painter.setPen(QPen(Theme::accent(), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(curve);

    // Drawn in this order, the second knob covers the first, which the hit test on a press relies
    // on. The darker disc, 1 px wider all round, sets the white knob off from the background.
    for (const QPointF& centre : {c1, c2}) {
        const QRectF knob(centre.x() - knobDiameter / 2, centre.y() - knobDiameter / 2, knobDiameter, knobDiameter);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(0.3 * 255)));
        painter.drawEllipse(knob.adjusted(-1, -1, 1, 1));
        painter.setBrush(Qt::white);
        painter.drawEllipse(knob);
    }
}

void FBezierPlot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF at = event->position();
    const auto within = [&](double x, double y) {
        const QPointF d = at - pointFor(x, y);
        return std::hypot(d.x(), d.y()) <= knobHitRadius;
    };
    // The second knob lies above the first.
    dragging_ = within(curve_.x2, curve_.y2) ? 2 : (within(curve_.x1, curve_.y1) ? 1 : 0);
    pressAt_ = at;
    dragStart_.reset();
    // Handled as a move at once, so the knob's centre jumps to the pointer on the press itself.
    if (dragging_)
        mouseMoveEvent(event);
}

void FBezierPlot::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    // Kept from before the first change of the drag, as the Shift lock returns to these
    // coordinates.
    if (!dragStart_)
        dragStart_ = dragging_ == 1 ? QPointF(curve_.x1, curve_.y1) : QPointF(curve_.x2, curve_.y2);
    const QRectF r = plotRect();
    const QPointF at = event->position();
    // x stays within 0 to 1, while y may overshoot by half the range. With the square's bottom at
    // 138 and a side of 106, a pointer at y 32 reads 1.0 and one at y 0 about 1.3.
    const double nx = std::clamp((at.x() - r.left()) / r.width(), 0.0, 1.0);
    const double ny = std::clamp((r.bottom() - at.y()) / r.height(), -0.5, 1.5);
    QPointF reported(nx, ny);
    // Shift locks the axis with the smaller movement since the press: 12 px across and 5 down
    // changes x and puts y back to its starting value. The axis is chosen anew on each move, so it
    // can switch during a drag.
    if (event->modifiers() & Qt::ShiftModifier) {
        const QPointF moved = at - pressAt_;
        reported = std::abs(moved.x()) >= std::abs(moved.y()) ? QPointF(nx, dragStart_->y()) : QPointF(dragStart_->x(), ny);
    }
    BezierHandles next = curve_;
    if (dragging_ == 1) {
        next.x1 = reported.x();
        next.y1 = reported.y();
    } else {
        next.x2 = reported.x();
        next.y2 = reported.y();
    }
    // Moves that the clamp or the lock cancels out are not reported.
    if (next == curve_)
        return;
    // Must come before the signal, because the editor's handler reads the curve back from the plot
    // to write the text.
    setCurve(next);
    emit curveEdited(next);
}

void FBezierPlot::mouseReleaseEvent(QMouseEvent*)
{
    dragging_ = 0;
    dragStart_.reset();
}

FBezierEditor::FBezierEditor(const BezierHandles& curve, QWidget* parent)
    : QWidget(parent)
    , plot_(new FBezierPlot)
    , field_(new FInlineTextField)
{
    // Done before the signals are connected; the text is filled in by syncText() at the end.
    plot_->setCurve(curve);
    auto* fieldBox = new FieldBox(FFieldJoin::None);
    auto* fieldLayout = new QHBoxLayout(fieldBox);
    fieldLayout->setContentsMargins(10, 0, 10, 0);
    fieldLayout->addWidget(field_);

    auto* fieldBlock = new QVBoxLayout;
    fieldBlock->setSpacing(8);
    fieldBlock->addWidget(makeFieldCaption(tr("Bezier"), this));
    fieldBlock->addWidget(fieldBox);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(plot_);
    stack->addLayout(fieldBlock);

    connect(plot_, &FBezierPlot::curveEdited, this, [this](const BezierHandles& edited) {
        syncText();
        emit curveEdited(edited);
    });
    connect(field_, &FInlineTextField::committed, this, &FBezierEditor::commit);
    syncText();
}

void FBezierEditor::setCurve(const BezierHandles& curve)
{
    plot_->setCurve(curve);
    syncText();
}

void FBezierEditor::syncText()
{
    field_->setValueText(bezierText(plot_->curve()));
}

void FBezierEditor::commit()
{
    if (const std::optional<BezierHandles> typed = parseBezierText(field_->text())) {
        // Compared before the plot takes the new curve, as afterwards the two would be equal. The
        // plot's setCurve stays silent, so the edit is announced here.
        const bool changed = *typed != plot_->curve();
        plot_->setCurve(*typed);
        if (changed)
            emit curveEdited(*typed);
    }
    // Accepted text shows in its normal form, rejected text gives way to the curve's.
    field_->setText(bezierText(plot_->curve()));
}

} // namespace ostrel

#include "moc_FBezierEditor.cpp"
