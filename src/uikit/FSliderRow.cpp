/*
 * Keeps a track slider and a number box showing the same value. An edit in either is written to
 * the other and then reported through one valueEdited signal, while setValue() writes to both. The
 * two are built as the Leading and Trailing halves of a joined box under a shared caption.
 */
#include "uikit/FSliderRow.h"

#include "uikit/DisabledDimming.h"
#include "uikit/FTrackSlider.h"
#include "uikit/FieldCaption.h"
#include "uikit/FieldBox.h"
#include "uikit/NumberEntryBox.h"
#include "uikit/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ostrel {

FSliderRow::FSliderRow(const Config& config, QWidget* parent)
    : QWidget(parent)
    , caption_(makeFieldCaption(config.label, this))
    , slider_(new FTrackSlider)
    , box_(new NumberEntryBox({NumberFieldKind::SliderRow, config.lower, config.upper, 1, config.decimals,
                               config.suffix, config.typedMax, false},
                              FFieldJoin::Trailing))
{
    slider_->setRange(config.lower, config.upper);
    slider_->setStep(config.step);
    slider_->setCentered(config.centered);

    auto* sliderBox = new FieldBox(FFieldJoin::Leading);
    auto* sliderLayout = new QHBoxLayout(sliderBox);
    sliderLayout->setContentsMargins(12, 0, 12, 0);
    sliderLayout->addWidget(slider_);

    box_->setFixedWidth(56);
    box_->setSpacing(3);

    auto* controls = new QHBoxLayout;
    // Leaves a one-pixel seam between the two halves.
    controls->setSpacing(1);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->addWidget(sliderBox, 1);
    controls->addWidget(box_);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(caption_);
    stack->addLayout(controls);

    // The box is updated before the signal goes out, so a handler that calls value(), which reads
    // the box, gets the new number.
    connect(slider_, &FTrackSlider::valueEdited, this, [this](double v) {
        box_->setValue(v);
        emit valueEdited(v);
    });
    connect(box_, &NumberEntryBox::valueEdited, this, [this](double v) {
        // FTrackSlider::setValue() emits nothing, so this cannot loop back. It also stores the
        // value unclamped: with an upper bound of 100 and a typedMax of 200, a typed 150 stays 150
        // in the slider.
        slider_->setValue(v);
        emit valueEdited(v);
    });
}

double FSliderRow::value() const
{
    return box_->value();
}

void FSliderRow::setValue(double value)
{
    slider_->setValue(value);
    box_->setValue(value);
}

void FSliderRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Qt also sends this event when a parent's enabled state changes this row's, so the dimming
    // follows that as well.
    if (event->type() == QEvent::EnabledChange)
        applyDisabledDimming(this, 0.6);
}

} // namespace ostrel

#include "moc_FSliderRow.cpp"
