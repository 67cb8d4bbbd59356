#pragma once
// A thin track with an accent fill and a round white knob. A press or drag
// anywhere on the widget sets the value at the pointer (read as the knob's
// centre), snapped to a positive step; the fill grows from the middle when
// centered. A disabled slider draws normally and ignores the pointer.
// valueEdited() reports each change the user makes. Main thread only.

#include "uikit/TrackSliderGeometry.h"

#include <QWidget>

#include <optional>

namespace ostrel {

class FTrackSlider : public QWidget {
    Q_OBJECT
public:
    explicit FTrackSlider(QWidget* parent = nullptr);

    double value() const { return value_; }
    void setValue(double value);
    void setRange(double lower, double upper);
    double lower() const { return lower_; }
    double upper() const { return upper_; }
    void setStep(std::optional<double> step) { step_ = step; }
    void setCentered(bool centered);

    TrackSliderGeometry geometryNow() const;
    QSize sizeHint() const override { return {120, 26}; }

signals:
    void valueEdited(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void setFromPointer(double x);

    double value_ = 0;
    double lower_ = 0;
    double upper_ = 1;
    std::optional<double> step_;
    bool centered_ = false;
};

} // namespace ostrel
