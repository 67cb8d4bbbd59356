#pragma once
// The look of the timeline toolbar's buttons: a symbol on a rounded card,
// bright when the tool is active (the button's "active" property) or
// hovered, with an accent border when active; or the plain text "Auto" on a
// card rounded on its right corners only.

#include "uikit/FButtonStyle.h"

namespace ostrel {

class TimelineCardStyle : public FButtonStyle {
public:
    enum class Shape { Card, PlayButton, TrailingText };

    TimelineCardStyle(Shape shape, double symbolSize)
        : shape_(shape)
        , symbolSize_(symbolSize)
    {
    }

    QSize sizeFor(const QAbstractButton& button) const override;
    void paint(QPainter& painter, const QAbstractButton& button, const FButtonLook& look) const override;

    static bool isActive(const QAbstractButton& button);

private:
    Shape shape_;
    double symbolSize_;
};

} // namespace ostrel
