#pragma once
// The rows of one card effect (the intro or the outro): Effect, Direction
// (slide only), Easing, the curve editor (custom easing only) and Duration.
// The rows read and write the model through the accessors they are given;
// hidden rows keep their values. Main thread only.

#include "model/BezierCurve.h"
#include "model/CardEasing.h"
#include "model/StyleEnums.h"

#include <QWidget>

#include <functional>

namespace ostrel {

class FBezierEditor;
class FDropdown;
class FSegmented;
class FSliderRow;

class AnimEffectRows : public QWidget {
    Q_OBJECT
public:
    struct Binding {
        std::function<CardAnimationType()> animation;
        std::function<void(CardAnimationType)> setAnimation;
        std::function<SlideDirection()> direction;
        std::function<void(SlideDirection)> setDirection;
        std::function<CardEasing()> easing;
        std::function<void(CardEasing)> setEasing;
        std::function<BezierCurve()> bezier;
        std::function<void(const BezierCurve&)> setBezier;
        std::function<double()> duration;
        std::function<void(double)> setDuration;
    };

    AnimEffectRows(Binding binding, bool arrowsShowTravel, QWidget* parent = nullptr);

    // Reads the model again and shows or hides rows.
    void sync();

    FDropdown* effect() const { return effect_; }
    QWidget* directionRow() const { return directionRow_; }
    FSegmented* direction() const { return direction_; }
    QWidget* easingRow() const { return easingRow_; }
    FDropdown* easing() const { return easing_; }
    FBezierEditor* curve() const { return curve_; }
    FSliderRow* duration() const { return duration_; }

private:
    Binding binding_;
    FDropdown* effect_;
    QWidget* directionRow_;
    FSegmented* direction_;
    QWidget* easingRow_;
    FDropdown* easing_;
    FBezierEditor* curve_;
    FSliderRow* duration_;
};

} // namespace ostrel
