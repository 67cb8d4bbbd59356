/*
 * Chooses the clear colour from the editor state, passing each editor colour through one
 * conversion to opaque sRGB first.
 */
#include "preview/PreviewClearColor.h"

namespace ostrel {

namespace {

QColor srgbOrBlack(const QColor& colour)
{
    if (!colour.isValid())
        return QColor(0, 0, 0);
    const QColor rgb = colour.toRgb();
    if (!rgb.isValid())
        return QColor(0, 0, 0);
    // Rebuilding with alpha 1 drops any transparency the editor's colour carries.
    return QColor::fromRgbF(rgb.redF(), rgb.greenF(), rgb.blueF(), 1.0f);
}

} // namespace

QColor PreviewClearColor::backgroundClear(const PreviewEditorState& state)
{
    switch (state.bgType) {
    case BackgroundType::Gradient: {
        const QColor top = srgbOrBlack(state.bgTop);
        const QColor bottom = srgbOrBlack(state.bgBottom);
        // The mean is taken per channel on the encoded sRGB values, so black and white give 0.5
        // grey.
        return QColor::fromRgbF((top.redF() + bottom.redF()) / 2, (top.greenF() + bottom.greenF()) / 2,
                                (top.blueF() + bottom.blueF()) / 2, 1.0f);
    }
    case BackgroundType::Color:
        return srgbOrBlack(state.bgColor);
    case BackgroundType::Image:
    case BackgroundType::None:
        break;
    }
    return state.darkAppearance ? QColor(0x0F, 0x0F, 0x0F) : QColor(0xF5, 0xF5, 0xF5);
}

QColor PreviewClearColor::viewClear(const PreviewEditorState& state)
{
    // None has to be caught here, because backgroundClear() answers it with the opaque theme tone.
    if (state.bgType == BackgroundType::None)
        return QColor::fromRgbF(0, 0, 0, 0);
    return backgroundClear(state);
}

} // namespace ostrel
