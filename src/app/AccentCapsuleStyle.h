#pragma once
// The about window's call to action: a white label of 12 px medium on a
// capsule of the accent colour, a fixed height and the label's width plus
// padding at each side, with a white veil of 9 % over it while hovered
// (faded by the button's hover over 0.15 s). For FButton.

#include "uikit/FButtonStyle.h"

#include <utility>

namespace ostrel {

class AccentCapsuleStyle : public FButtonStyle {
public:
    AccentCapsuleStyle(QColor tint, int height, int horizontalPadding)
        : tint_(std::move(tint))
        , height_(height)
        , padding_(horizontalPadding)
    {
    }
    QSize sizeFor(const QAbstractButton& button) const override;
    void paint(QPainter& painter, const QAbstractButton& button, const FButtonLook& look) const override;

    static constexpr double hoverVeil = 0.09;

private:
    QColor tint_;
    int height_;
    int padding_;
};

} // namespace ostrel
