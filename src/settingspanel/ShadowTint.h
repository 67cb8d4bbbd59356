#pragma once
// The shadow colour row edits two model values at once: the tint as
// 0xRRGGBB and the shadow's opacity as the colour's alpha.

#include <QColor>

#include <cstdint>

namespace ostrel {

QColor shadowTintColor(std::uint32_t tintHex, double opacity);

struct ShadowTint {
    std::uint32_t hex = 0;
    double opacity = 1;
};
// The colour converted to sRGB, each channel × 255 rounded half away from
// zero; a colour that cannot be converted gives black at opacity 1.
ShadowTint shadowTintFrom(const QColor& color);

} // namespace ostrel
