#pragma once
// Whether the framed card has room to move on each axis of the output
// canvas: measured on a reference canvas 1000 points high with the model's
// output aspect (the cropped video's own aspect for Auto). An axis on which
// the card fills the padded canvas leaves the position no effect.

#include <QSizeF>

namespace ostrel {

class EditorModel;

struct PositionFreedom {
    bool x = false;
    bool y = false;
    bool operator==(const PositionFreedom&) const = default;
};

PositionFreedom positionFreedom(EditorModel& editor, QSizeF videoSize);

} // namespace ostrel
