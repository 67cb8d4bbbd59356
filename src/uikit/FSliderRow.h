#pragma once
// A caption above a joined pair: a track slider on the left and a 56 px
// value box on the right that shows the number and its unit and turns into
// a text field when clicked. Typed values are clamped to the range's lower
// bound and to typedMax (else the upper bound) and are not snapped; slid
// values stay inside the range. A disabled row is drawn at 60 % opacity,
// ignores the pointer and leaves the panel's Tab order. valueEdited()
// reports every change the user makes. Main thread only.

#include "uikit/NumberFieldRules.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace ostrel {

class FTrackSlider;
class NumberEntryBox;

class FSliderRow : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString label;
        double lower = 0;
        double upper = 1;
        QString suffix;
        int decimals = 0;
        std::optional<double> typedMax;
        std::optional<double> step;
        bool centered = false;
    };

    explicit FSliderRow(const Config& config, QWidget* parent = nullptr);

    double value() const;
    void setValue(double value);

    FTrackSlider* slider() const { return slider_; }
    NumberEntryBox* valueBox() const { return box_; }

signals:
    void valueEdited(double value);

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* caption_;
    FTrackSlider* slider_;
    NumberEntryBox* box_;
};

} // namespace ostrel
