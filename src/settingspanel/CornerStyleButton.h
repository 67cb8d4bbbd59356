#pragma once
// The small continuous-corners toggle beside a corner-radius field: the
// "viewfinder" symbol on a 20 × 18 rounded square, accent-coloured while on.
// A click flips the state and reports it through flipped(); the owner writes
// the model. Tooltip "Continuous corners". Main thread only.

#include <QAbstractButton>

namespace ostrel {

class FHover;

class CornerStyleButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CornerStyleButton(bool isOn, QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    // From the owner; not reported.
    void setOn(bool on);
    QSize sizeHint() const override { return {20, 18}; }

signals:
    void flipped(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on_;
    FHover* hover_;
};

} // namespace ostrel
