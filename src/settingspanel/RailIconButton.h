#pragma once
// A button of the inspector's rail: a 30 × 30 square with the group's
// symbol, on the chip fill while active. Resting the pointer on it for
// 0.12 s shows its label in a capsule to the left of the button, over the
// preview; leaving hides the capsule at once. Main thread only.

#include <QAbstractButton>
#include <QPointer>

class QTimer;

namespace ostrel {

class RailTip;

class RailIconButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int tipDelayMs = 120;

    RailIconButton(const QString& icon, const QString& label, QWidget* parent = nullptr);
    ~RailIconButton() override;

    QString icon() const { return icon_; }
    QString label() const { return label_; }
    bool active() const { return active_; }
    void setActive(bool active);
    bool hovering() const { return hovering_; }
    bool tipShown() const;
    QWidget* tip() const;

    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showTip();
    void hideTip();

    QString icon_;
    QString label_;
    bool active_ = false;
    bool hovering_ = false;
    QTimer* tipTimer_;
    QPointer<RailTip> tip_;
};

} // namespace ostrel
