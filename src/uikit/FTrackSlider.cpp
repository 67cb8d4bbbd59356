/*
 * Draws a horizontal slider and turns left-button presses and drags into values. Painting and
 * pointer handling both take their numbers from a TrackSliderGeometry built afresh from the
 * current width, range and value, so they agree after a resize. Pointer changes emit valueEdited,
 * while setValue() just repaints.
 */
#include "uikit/FTrackSlider.h"

#include "uikit/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace ostrel {

FTrackSlider::FTrackSlider(QWidget* parent)
    : QWidget(parent)
{
    setMinimumHeight(12);
}

void FTrackSlider::setValue(double value)
{
    if (value == value_)
        return;
    value_ = value;
    update();
}

// Leaves value_ as it is, even if it now lies outside the new range.
void FTrackSlider::setRange(double lower, double upper)
{
    lower_ = lower;
    upper_ = upper;
    update();
}

void FTrackSlider::setCentered(bool centered)
{
    centered_ = centered;
    update();
}

TrackSliderGeometry FTrackSlider::geometryNow() const
{
    return {double(width()), lower_, upper_, value_, centered_};
}

void FTrackSlider::paintEvent(QPaintEvent*)
{
    const TrackSliderGeometry g = geometryNow();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal mid = height() / 2.0;
    const auto capsule = [&](qreal x, qreal w, const QColor& colour) {
        // An empty fill, or a track in a widget too narrow for one, draws nothing.
        if (w <= 0)
            return;
        QPainterPath path;
        path.addRoundedRect(QRectF(x, mid - 2, w, 4), 2, 2);
        painter.fillPath(path, colour);
    };
    capsule(0, g.usableWidth(), Theme::contrast(0.16));
    capsule(g.fillStart(), g.fillWidth(), Theme::accent());

    // The 12 px knob is centred vertically; the minimum height set in the constructor is what lets
    // it fit.
    const QRectF knob(g.knobLeft(), mid - 6, 12, 12);
    // Shadow: black 0.35, blur 1.5, half a pixel down, as two soft rings.
    painter.setPen(Qt::NoPen);
    // The wide faint ring goes down first and the tighter, darker one over it, so the shadow fades
    // outwards: they measure 14 and 12.8 px across around the 12 px knob.
    painter.setBrush(QColor(0, 0, 0, int(0.18 * 255)));
    painter.drawEllipse(knob.translated(0, 0.5).adjusted(-1, -1, 1, 1));
    painter.setBrush(QColor(0, 0, 0, int(0.35 * 255)));
    painter.drawEllipse(knob.translated(0, 0.5).adjusted(-0.4, -0.4, 0.4, 0.4));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
}

void FTrackSlider::setFromPointer(double x)
{
    const double v = geometryNow().valueAt(x, step_);
    // Pointer moves that give the same value, as within one step, cause no repaint and no signal.
    if (v == value_)
        return;
    value_ = v;
    update();
    emit valueEdited(v);
}

void FTrackSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        setFromPointer(event->position().x());
}

void FTrackSlider::mouseMoveEvent(QMouseEvent* event)
{
    // A move event reports no single button, so the held buttons are tested instead.
    if (event->buttons() & Qt::LeftButton)
        setFromPointer(event->position().x());
}

} // namespace ostrel

#include "moc_FTrackSlider.cpp"
