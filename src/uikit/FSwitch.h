#pragma once
// The small on/off switch of a toggle row: a capsule tinted with the accent
// when on, with a white knob that slides to the side of the state.

#include <QAbstractButton>

namespace ostrel {

class TimedTransition;

class FSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit FSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {26, 15}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TimedTransition* knob_;
};

} // namespace ostrel
