/*
 * Builds the controls that edit one animation effect and keeps them in step with a model reached
 * through a set of getter and setter functions. A user's edit runs from a control's signal to one
 * setter. Nothing here refreshes the rows after that write, so the owner has to call sync() once
 * the model has changed, and sync() then reads the values back through the getters. The
 * constructor ends with sync(), which touches all the controls and so has to come after the last
 * of them is created.
 */
#include "settingspanel/AnimEffectRows.h"

#include "settingspanel/AnimationControls.h"
#include "settingspanel/PanelLook.h"
#include "settingspanel/ScrubFieldBinding.h"
#include "uikit/FBezierEditor.h"
#include "uikit/FDropdown.h"
#include "uikit/FSegmented.h"
#include "uikit/FSliderRow.h"

#include <QVBoxLayout>

namespace ostrel {

namespace {

// The dropdown hands its values over as the enum's integer. An integer that matches no case leaves
// the switch and yields an empty symbol name.
QString effectSymbol(const QVariant& value)
{
    switch (CardAnimationType(value.toInt())) {
    case CardAnimationType::None:
        return QStringLiteral("slash.circle");
    case CardAnimationType::Fade:
        return QStringLiteral("circle.lefthalf.filled");
    case CardAnimationType::Slide:
        return QStringLiteral("arrow.right.to.line");
    case CardAnimationType::Scale:
        return QStringLiteral("arrow.down.left.and.arrow.up.right");
    case CardAnimationType::Rise:
        return QStringLiteral("arrow.up");
    }
    return {};
}

} // namespace

AnimEffectRows::AnimEffectRows(Binding binding, bool arrowsShowTravel, QWidget* parent)
    : QWidget(parent)
    , binding_(std::move(binding))
{
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);

    // Each item's value is the enumerator cast to int, and the same integer comes back in
    // selectionChanged, where it is cast to the enum again.
    effect_ = new FDropdown({{{int(CardAnimationType::None), QStringLiteral("None")},
                              {int(CardAnimationType::Fade), QStringLiteral("Fade")},
                              {int(CardAnimationType::Slide), QStringLiteral("Slide")},
                              {int(CardAnimationType::Scale), QStringLiteral("Scale")},
                              {int(CardAnimationType::Rise), QStringLiteral("Rise")}}},
                            int(binding_.animation()), symbolGlyphs(effectSymbol));
    rows->addWidget(makeCaptionedRow(QStringLiteral("Effect"), effect_, this));
    connect(effect_, &FDropdown::selectionChanged, this,
            [this](const QVariant& value) { binding_.setAnimation(CardAnimationType(value.toInt())); });

    // The arrows are chosen once, here. With arrowsShowTravel the Left option is labelled with a
    // right arrow, but its value is still Left.
    std::vector<FSegmented::Option> directions;
    for (SlideDirection d : {SlideDirection::Left, SlideDirection::Right, SlideDirection::Up, SlideDirection::Down})
        directions.push_back({int(d), slideDirectionArrow(d, arrowsShowTravel)});
    direction_ = new FSegmented(directions, int(binding_.direction()));
    directionRow_ = makeCaptionedRow(QStringLiteral("Direction"), direction_, this);
    rows->addWidget(directionRow_);
    connect(direction_, &FSegmented::selectionChanged, this,
            [this](const QVariant& value) { binding_.setDirection(SlideDirection(value.toInt())); });

    // Fetches the bezier through binding_ at each paint and doesn't capture a copy, so the Custom
    // glyph has the curve of that moment.
    const auto easingGlyph = [this](QPainter& painter, const QRectF& rect, const QVariant& value, bool selected) {
        paintEasingGlyph(painter, rect, CardEasing(value.toInt()), binding_.bezier(), selected);
    };
    easing_ = new FDropdown({{{int(CardEasing::Linear), QStringLiteral("Linear")},
                              {int(CardEasing::EaseIn), QStringLiteral("Ease in")},
                              {int(CardEasing::EaseOut), QStringLiteral("Ease out")},
                              {int(CardEasing::EaseInOut), QStringLiteral("Ease in-out")},
                              {int(CardEasing::QuintIn), QStringLiteral("Quint in")},
                              {int(CardEasing::QuintOut), QStringLiteral("Quint out")},
                              {int(CardEasing::QuintInOut), QStringLiteral("Quint in-out")},
                              {int(CardEasing::Spring), QStringLiteral("Bounce")},
                              {int(CardEasing::Custom), QStringLiteral("Custom")}}},
                            int(binding_.easing()), easingGlyph);
    easingRow_ = makeCaptionedRow(QStringLiteral("Easing"), easing_, this);
    rows->addWidget(easingRow_);
    connect(easing_, &FDropdown::selectionChanged, this,
            [this](const QVariant& value) { binding_.setEasing(CardEasing(value.toInt())); });

    curve_ = new FBezierEditor(handlesOf(binding_.bezier()), this);
    rows->addWidget(curve_);
    connect(curve_, &FBezierEditor::curveEdited, this,
            [this](const BezierHandles& handles) { binding_.setBezier(curveOf(handles)); });

    // The range 0 to 2 stands both here and in the bindNumber call below, so change the two
    // together.
    duration_ = new FSliderRow({QStringLiteral("Duration"), 0, 2, QStringLiteral("s"), 2, std::nullopt, 0.25, false},
                               this);
    rows->addWidget(duration_);
    bindNumber(duration_, this, 0, 2, [this](double v) { binding_.setDuration(v); });
    sync();
}

void AnimEffectRows::sync()
{
    const CardAnimationType animation = binding_.animation();
    const bool animated = animation != CardAnimationType::None;
    effect_->setSelection(int(animation));
    // Example: Fade with Custom easing shows Effect, Easing, the curve and Duration but no
    // Direction, while None leaves the Effect row alone.
    directionRow_->setVisible(animation == CardAnimationType::Slide);
    direction_->setSelection(int(binding_.direction()));
    easingRow_->setVisible(animated);
    easing_->setSelection(int(binding_.easing()));
    // Asks for a repaint because the bezier can change while the easing stays Custom: the
    // selection is then the same, but the glyph has a new shape.
    easing_->update();
    // Both conditions count, since an effect set to None can still have Custom stored as its
    // easing.
    curve_->setVisible(animated && binding_.easing() == CardEasing::Custom);
    curve_->setCurve(handlesOf(binding_.bezier()));
    duration_->setVisible(animated);
    duration_->setValue(binding_.duration());
}

} // namespace ostrel

#include "moc_AnimEffectRows.cpp"
