#pragma once
// The looks of the kit's buttons, applied by FButton: a tinted full-width
// call to action (primary), a neutral button (secondary) and a 20 × 18 icon
// button (accessory). A style paints the whole button from its label, its
// hover progress (0…1, fading over 0.15 s) and whether it is pressed.

#include <QColor>
#include <QFont>
#include <QSize>
#include <QSizePolicy>

class QAbstractButton;
class QPainter;

namespace ostrel {

struct FButtonLook {
    double hover = 0;    // 0 plain … 1 hovered
    double pressed = 0;  // 0 released … 1 pressed (the accessory fades it)
    bool hovering = false;
    bool down = false;
};

class FButtonStyle {
public:
    virtual ~FButtonStyle() = default;
    virtual QSize sizeFor(const QAbstractButton& button) const = 0;
    virtual QSizePolicy::Policy horizontalPolicy() const { return QSizePolicy::Fixed; }
    // Milliseconds over which a change of the pressed state fades; 0 jumps.
    virtual int pressFadeMs() const { return 0; }
    virtual void paint(QPainter& painter, const QAbstractButton& button, const FButtonLook& look) const = 0;
};

class FPrimaryButtonStyle : public FButtonStyle {
public:
    explicit FPrimaryButtonStyle(QColor tint)
        : tint_(std::move(tint))
    {
    }
    QSize sizeFor(const QAbstractButton& button) const override;
    QSizePolicy::Policy horizontalPolicy() const override { return QSizePolicy::Expanding; }
    void paint(QPainter& painter, const QAbstractButton& button, const FButtonLook& look) const override;

private:
    QColor tint_;
};

class FSecondaryButtonStyle : public FButtonStyle {
public:
    QSize sizeFor(const QAbstractButton& button) const override;
    void paint(QPainter& painter, const QAbstractButton& button, const FButtonLook& look) const override;
};

class FAccessoryButtonStyle : public FButtonStyle {
public:
    QSize sizeFor(const QAbstractButton&) const override { return {20, 18}; }
    int pressFadeMs() const override { return 100; }
    void paint(QPainter& painter, const QAbstractButton& button, const FButtonLook& look) const override;
};

} // namespace ostrel
