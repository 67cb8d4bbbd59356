#pragma once
// The colour the preview clears to before composing, so that a resize or a
// dropped frame shows the background's tone rather than black: the mean of
// the gradient's two colours, the plain colour, or the theme's canvas tone
// (0xF5F5F5 light, 0x0F0F0F dark) for an image background. A transparent
// background (none) clears to fully transparent and makes the view
// non-opaque. Colours are sRGB; one not expressible in sRGB counts as black.
#include "preview/PreviewEditor.h"

#include <QColor>

namespace ostrel {

struct PreviewClearColor {
    // The background's clear colour, alpha 1.
    static QColor backgroundClear(const PreviewEditorState& state);
    // What the view clears to: transparent for none, else backgroundClear().
    static QColor viewClear(const PreviewEditorState& state);
    static bool layerOpaque(BackgroundType type) { return type != BackgroundType::None; }
};

} // namespace ostrel
