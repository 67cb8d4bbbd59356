/*
 * Composes the frame on a reference canvas and compares the resulting card size with the canvas on
 * each axis.
 */
#include "settingspanel/PositionFreedom.h"

#include "editor/EditorModel.h"

#include <algorithm>

namespace ostrel {

PositionFreedom positionFreedom(EditorModel& editor, QSizeF videoSize)
{
    const double aspect = editor.aspectRatio().value_or(editor.croppedAspect(videoSize));
    const QSizeF canvas(std::max(0.1, aspect) * 1000, 1000);
    const FrameComposer::Geometry geometry = editor.makeComposer(canvas, videoSize).geometry();
    // The half-point margin absorbs rounding: a card 999.7 high leaves 0.3, so y stays false.
    return {canvas.width() - geometry.size.width() > 0.5, canvas.height() - geometry.size.height() > 0.5};
}

} // namespace ostrel
