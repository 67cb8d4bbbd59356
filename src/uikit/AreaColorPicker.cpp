/*
 * Edits a colour through a saturation-brightness area, a hue slider, an optional opacity slider, a
 * typed RGB text and a screen sampler. The working state is hue, saturation, brightness and alpha,
 * each from 0 to 1. Every edit changes these numbers and ends in pushColor(), which derives the
 * colour from them and emits colorChanged; syncFromColor() goes the other way and emits nothing.
 * The same rectangle methods serve painting and hit testing, so what is drawn and what reacts to
 * the mouse stay together.
 */
#include "uikit/AreaColorPicker.h"

#include "uikit/Checkerboard.h"
#include "uikit/ColorText.h"
#include "uikit/IconSet.h"
#include "uikit/ScreenColorSampler.h"
#include "uikit/Theme.h"
#include "uikit/Tooltip.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

// NaN and both infinities become 0; std::clamp alone would let NaN through.
qreal clamp01(qreal value) { return std::isfinite(value) ? std::clamp<qreal>(value, 0, 1) : 0; }

// In double precision: QColor's own HSV form keeps hue in hundredths of a
// degree, which would turn a typed 125 into 124 on the way back.
QColor hsbColour(qreal hue, qreal saturation, qreal brightness)
{
    const double h = clamp01(hue) * 6.0, s = clamp01(saturation), v = clamp01(brightness);
    // Hue 1 gives h = 6, which wraps to sector 0 and the same red as hue 0. Hue 0.25 at full
    // saturation and brightness gives h = 1.5, sector 1 and f = 0.5, hence red 0.5, green 1, blue
    // 0.
    const int sector = int(std::floor(h)) % 6;
    const double f = h - std::floor(h);
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r = v, g = t, b = p;
    switch (sector) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
    return QColor::fromRgbF(float(r), float(g), float(b), 1);
}

struct Hsb {
    double hue = -1; // -1: a grey, no hue
    double saturation = 0;
    double brightness = 0;
};

// The inverse of hsbColour(), except that greys have no hue to recover and black has no saturation
// either; callers must handle the hue of -1.
Hsb hsbOf(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    const double r = rgb.redF(), g = rgb.greenF(), b = rgb.blueF();
    const double max = std::max({r, g, b}), min = std::min({r, g, b}), delta = max - min;
    Hsb result;
    result.brightness = max;
    // The test for black avoids dividing zero by zero.
    result.saturation = max > 0 ? delta / max : 0;
    if (delta <= 0)
        return result;
    // The largest channel picks the third of the colour circle and the other two place the hue
    // within it. Red 1, green 0, blue 0.5 gives -0.5, then -0.083 after the division by 6, which
    // wraps to 0.917.
    double h = max == r ? (g - b) / delta : max == g ? 2 + (b - r) / delta : 4 + (r - g) / delta;
    h /= 6;
    result.hue = h < 0 ? h + 1 : h;
    return result;
}

QColor pureHue(qreal hue) { return hsbColour(hue, 1, 1); }

// The eyedropper box beside the sliders.
class SamplerButton : public QAbstractButton {
public:
    explicit SamplerButton(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // A click on the button leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QStringLiteral("Pick color from screen"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(box, Theme::fieldFill());
        IconSet::paint(painter, QRectF(width() / 2.0 - 7, height() / 2.0 - 7, 14, 14), QStringLiteral("eyedropper"),
                       Theme::primaryText());
    }
};

} // namespace

// Only stores the colour; the sliders' values and the RGB text are filled in by the first
// showEvent().
AreaColorPicker::AreaColorPicker(const QColor& color, bool supportsOpacity, QWidget* parent)
    : QWidget(parent), color_(color), supportsOpacity_(supportsOpacity)
{
    samplerButton_ = new SamplerButton(this);
    tooltip(samplerButton_, QStringLiteral("Pick color from screen"), std::nullopt, 0, 0.5);
    connect(samplerButton_, &QAbstractButton::clicked, this, &AreaColorPicker::sample);

    rgbField_ = new QLineEdit(this);
    rgbField_->setFrame(false);
    rgbField_->setFont(Theme::mono());
    rgbField_->setTextMargins(10, 0, 10, 0);
    rgbField_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = rgbField_->palette();
    // The field draws no background of its own because paintEvent() paints its rounded box.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Theme::primaryText());
    rgbField_->setPalette(palette);
    rgbField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The filter catches Escape, for which QLineEdit has no signal like returnPressed.
    rgbField_->installEventFilter(this);
    connect(rgbField_, &QLineEdit::returnPressed, this, &AreaColorPicker::commitRgb);

    // sample() reaches the screen only through this function. The callback takes an empty optional
    // when there is no colour, and applySampled() then changes nothing.
    sampler_ = [](QWidget* owner, std::function<void(std::optional<QColor>)> done) {
        ScreenColorSampler::sample(owner, std::move(done));
    };
    setMinimumWidth(120);
}

QSize AreaColorPicker::sizeHint() const
{
    return {216, int(kAreaHeight + kSpacing + secondRowHeight() + kSpacing + kFieldHeight)};
}

// The row is taller with opacity, to hold two sliders one above the other; the sampler button
// takes the same height.
qreal AreaColorPicker::secondRowHeight() const { return supportsOpacity_ ? 44 : 26; }

QRectF AreaColorPicker::areaRect() const { return {0, 0, qreal(width()), kAreaHeight}; }

QRectF AreaColorPicker::hueSliderRect() const
{
    const qreal rowTop = kAreaHeight + kSpacing;
    // One slider, or two with a gap of 8, centred vertically in the row. The 44 below is the
    // sampler button's width in resizeEvent(), and the two must agree.
    const qreal stack = supportsOpacity_ ? 2 * kSliderHeight + 8 : kSliderHeight;
    const qreal left = 44 + kSpacing;
    return {left, rowTop + (secondRowHeight() - stack) / 2, std::max<qreal>(0, width() - left), kSliderHeight};
}

QRectF AreaColorPicker::alphaSliderRect() const
{
    // An empty rectangle contains no point, so without opacity a press can never start an alpha
    // drag.
    if (!supportsOpacity_)
        return {};
    return hueSliderRect().translated(0, kSliderHeight + 8);
}

// There is no layout: the children are placed by hand, with the same row arithmetic as
// hueSliderRect().
void AreaColorPicker::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const qreal rowTop = kAreaHeight + kSpacing;
    samplerButton_->setGeometry(0, int(rowTop), 44, int(secondRowHeight()));
    rgbField_->setGeometry(0, int(rowTop + secondRowHeight() + kSpacing), width(), int(kFieldHeight));
}

void AreaColorPicker::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show reads the colour. Later ones, such as the popover's return after
    // sampling, keep the working values, because reading back a grey or black would lose the
    // chosen hue.
    if (!synced_) {
        synced_ = true;
        syncFromColor();
    }
}

QColor AreaColorPicker::opaqueColor() const
{
    return hsbColour(hue_, sat_, bri_);
}

QString AreaColorPicker::rgbText() const { return rgbField_->text(); }

void AreaColorPicker::syncFromColor()
{
    // An invalid colour is shown as white. color_ itself stays as it was until the first edit.
    const QColor source = color_.isValid() ? color_.toRgb() : QColor(Qt::white);
    const Hsb hsb = hsbOf(source);
    hue_ = hsb.hue < 0 ? 0 : hsb.hue;
    sat_ = hsb.saturation;
    bri_ = hsb.brightness;
    alpha_ = supportsOpacity_ ? source.alphaF() : 1;
    updateRgbText();
    update();
}

// The hue, saturation and brightness are not read back from the new colour: dragging down to black
// and up again returns to the same hue. The signal comes last, when the text and the state already
// agree.
void AreaColorPicker::pushColor()
{
    QColor next = opaqueColor();
    next.setAlphaF(float(supportsOpacity_ ? alpha_ : 1.0));
    color_ = next;
    updateRgbText();
    update();
    emit colorChanged(color_);
}

// Setting the text does not emit returnPressed, so this cannot loop back into commitRgb().
void AreaColorPicker::updateRgbText() { rgbField_->setText(ColorText::rgbText(opaqueColor())); }

// Leaves alpha_ alone and tells nobody; callers follow it with pushColor().
void AreaColorPicker::setFromRgb(const QColor& rgb)
{
    const Hsb hsb = hsbOf(rgb);
    hue_ = hsb.hue < 0 ? 0 : hsb.hue; // a grey reads as hue 0
    sat_ = hsb.saturation;
    bri_ = hsb.brightness;
}

void AreaColorPicker::commitRgb()
{
    rgbField_->clearFocus();
    // Text that parses is applied and written back in the standard form. Anything else is replaced
    // by the text of the current colour, and no signal is sent.
    if (const auto rgb = ColorText::parseRgb(rgbField_->text())) {
        setFromRgb(QColor::fromRgb((*rgb)[0], (*rgb)[1], (*rgb)[2]));
        pushColor();
    } else {
        updateRgbText();
    }
}

bool AreaColorPicker::eventFilter(QObject* watched, QEvent* event)
{
    // Escape commits like Return; it never cancels. It goes on to the
    // popover holding the picker, which it closes: one Escape is enough.
    if (watched == rgbField_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        commitRgb();
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

void AreaColorPicker::sample()
{
    if (!sampler_)
        return;
    // A popover closes, and deletes what it holds, on the first click
    // outside it: the sampling click would take the picker with it. It steps
    // aside while the screen is sampled (hidden, not closed) and comes back
    // with the colour; the sampler belongs to the popover's owner meanwhile.
    QWidget* host = window();
    const bool inPopup = host != this && host->windowType() == Qt::Popup;
    QPointer<QWidget> popup = inPopup ? host : nullptr;
    // The picker or its popover may be destroyed while the screen is being sampled. These guarded
    // pointers then turn null, and the callback skips what is gone.
    QPointer<AreaColorPicker> self(this);
    QWidget* owner = inPopup && host->parentWidget() ? host->parentWidget() : this;
    if (inPopup)
        host->hide();
    sampler_(owner, [self, popup](std::optional<QColor> sampled) {
        // The popover comes back even when no colour was picked, and before the colour is applied.
        if (popup)
            popup->show();
        if (self)
            self->applySampled(sampled);
    });
}

void AreaColorPicker::applySampled(const std::optional<QColor>& sampled)
{
    if (!sampled || !sampled->isValid())
        return;
    setFromRgb(*sampled); // its alpha is ignored: the picker's stays
    pushColor();
}

// The press decides which control is being dragged, and that holds until the release, so the
// pointer may leave the control and still move its value, clamped to the ends.
void AreaColorPicker::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF point = event->position();
    if (areaRect().contains(point))
        drag_ = DragTarget::Area;
    else if (hueSliderRect().contains(point))
        drag_ = DragTarget::Hue;
    else if (alphaSliderRect().contains(point))
        drag_ = DragTarget::Alpha;
    else
        drag_ = DragTarget::None;
    // Applied at once, so a plain click sets the value without any movement.
    dragTo(point);
}

void AreaColorPicker::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        dragTo(event->position());
}

void AreaColorPicker::mouseReleaseEvent(QMouseEvent*) { drag_ = DragTarget::None; }

void AreaColorPicker::dragTo(const QPointF& point)
{
    switch (drag_) {
    case DragTarget::None:
        return;
    case DragTarget::Area: {
        const QRectF area = areaRect();
        // At least 1, so a widget without width cannot cause a division by zero. In an area 216
        // wide, x = 54 gives saturation 0.25; brightness runs from 1 at the top to 0 at the
        // bottom.
        const qreal w = std::max<qreal>(1, area.width()), h = std::max<qreal>(1, area.height());
        sat_ = clamp01((point.x() - area.left()) / w);
        bri_ = 1 - clamp01((point.y() - area.top()) / h);
        break;
    }
    case DragTarget::Hue:
    case DragTarget::Alpha: {
        // Both sliders use the travel that paintSlider() draws: the track's width less one knob.
        // Changing it in one place only would make the knob jump away from the pointer.
        const QRectF slider = drag_ == DragTarget::Hue ? hueSliderRect() : alphaSliderRect();
        const qreal w = std::max<qreal>(1, slider.width());
        // The knob's centre follows the pointer.
        const qreal fraction = clamp01((point.x() - slider.left() - kKnobWidth / 2) / std::max<qreal>(1, w - kKnobWidth));
        (drag_ == DragTarget::Hue ? hue_ : alpha_) = fraction;
        break;
    }
    }
    // A press outside the controls has returned above, so it sends no signal.
    pushColor();
}

// Draws the track through the caller's fill and then the knob on top. The knob's left edge moves
// over the width less one knob, so at 0 and 1 it still lies within the track.
void AreaColorPicker::paintSlider(QPainter& painter, const QRectF& rect, qreal fraction, const QColor& knobFill,
                                  const std::function<void(QPainter&, const QPainterPath&)>& fill) const
{
    const qreal w = std::max<qreal>(1, rect.width());
    QPainterPath track;
    track.addRoundedRect(QRectF(rect.left(), rect.top(), w, rect.height()), 6, 6);
    fill(painter, track);

    const QRectF knob(rect.left() + (w - kKnobWidth) * clamp01(fraction), rect.center().y() - 10, kKnobWidth, 20);
    QPainterPath knobShape;
    knobShape.addRoundedRect(knob, 5, 5);
    // Shadow 0.5 px down, black at 0.4.
    painter.fillPath(knobShape.translated(0, 0.5), QColor(0, 0, 0, 40));
    painter.fillPath(knobShape.translated(0, 1), QColor(0, 0, 0, 25));
    painter.save();
    // The clip keeps the checkerboard, which is painted as a rectangle, inside the knob's rounded
    // corners. It shows through when the fill is translucent, and restore() lifts the clip before
    // the outline is drawn.
    painter.setClipPath(knobShape);
    Checkerboard::paint(painter, knob, 4);
    painter.fillPath(knobShape, knobFill);
    painter.restore();
    painter.setPen(QPen(Qt::white, 2.5));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen's width of 2.5, so the outline stays inside the knob; the corner
    // radius shrinks by the same 1.25, from 5 to 3.75.
    painter.drawRoundedRect(knob.adjusted(1.25, 1.25, -1.25, -1.25), 3.75, 3.75);
}

void AreaColorPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Saturation-brightness area: white to the pure hue, then clear to black.
    const QRectF area = areaRect();
    QPainterPath areaShape;
    areaShape.addRoundedRect(area, 8, 8);
    QLinearGradient across(area.topLeft(), area.topRight());
    across.setColorAt(0, Qt::white);
    across.setColorAt(1, pureHue(hue_));
    painter.fillPath(areaShape, across);
    // Black laid over with opacity 1 - brightness darkens the first gradient to just what
    // hsbColour() computes. For red at saturation 0.5 and brightness 0.5, the first gives 1, 0.5,
    // 0.5 and the second halves it to 0.5, 0.25, 0.25.
    QLinearGradient down(area.topLeft(), area.bottomLeft());
    down.setColorAt(0, Qt::transparent);
    down.setColorAt(1, Qt::black);
    painter.fillPath(areaShape, down);

    // The reverse of the mapping in dragTo(), so the circle sits under the pointer.
    const QPointF knobCentre(area.left() + clamp01(sat_) * area.width(), area.top() + (1 - clamp01(bri_)) * area.height());
    const QRectF knob(knobCentre.x() - 7, knobCentre.y() - 7, 14, 14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawEllipse(knob.adjusted(-1, -1, 1, 1));
    painter.setBrush(opaqueColor());
    painter.drawEllipse(knob);
    painter.setPen(QPen(Qt::white, 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(knob.adjusted(1.25, 1.25, -1.25, -1.25));

    paintSlider(painter, hueSliderRect(), hue_, pureHue(hue_), [](QPainter& p, const QPainterPath& track) {
        const QRectF r = track.boundingRect();
        QLinearGradient hues(r.topLeft(), r.topRight());
        // Seven stops suffice: between neighbouring sixths only one channel changes, and it does
        // so linearly. The first and the last are the same red.
        for (int i = 0; i <= 6; ++i)
            hues.setColorAt(i / 6.0, pureHue(i / 6.0));
        p.fillPath(track, hues);
    });
    if (supportsOpacity_) {
        // The knob carries the current alpha, so the checkerboard beneath it shows how transparent
        // the colour is.
        QColor knobFill = opaqueColor();
        knobFill.setAlphaF(float(clamp01(alpha_)));
        const QColor opaque = opaqueColor();
        paintSlider(painter, alphaSliderRect(), alpha_, knobFill, [opaque](QPainter& p, const QPainterPath& track) {
            p.save();
            p.setClipPath(track);
            Checkerboard::paint(p, track.boundingRect(), 5);
            p.restore();
            const QRectF r = track.boundingRect();
            QLinearGradient fade(r.topLeft(), r.topRight());
            // The same colour at alpha 0, so the track fades from the bare checkerboard to the
            // full colour.
            QColor clear = opaque;
            clear.setAlphaF(0);
            fade.setColorAt(0, clear);
            fade.setColorAt(1, opaque);
            p.fillPath(track, fade);
        });
    }

    // The RGB field's box.
    QPainterPath field;
    // A parent paints before its children, so the field's text lands on top of this box. Taking
    // the field's own geometry keeps the two aligned.
    field.addRoundedRect(QRectF(rgbField_->geometry()), 8, 8);
    painter.fillPath(field, Theme::fieldFill());
}

} // namespace ostrel

#include "moc_AreaColorPicker.cpp"
