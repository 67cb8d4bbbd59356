#pragma once
// The editor's colours (QColor) in their stored and rendered forms. A colour
// that is invalid cannot be converted to sRGB: it packs as black and renders
// as opaque black. Extended-range components are clamped when packed.

#include <QColor>

#include <array>
#include <cstdint>

namespace ostrel {

// 0xRRGGBB of the colour's sRGB components (opacity dropped).
std::uint32_t packedColor(const QColor& color);
// The opacity after conversion to sRGB; 1 for an invalid colour.
double colorOpacity(const QColor& color);
// An sRGB colour of the low 24 bits of packed, with the given opacity.
QColor colorFromPacked(std::uint32_t packed, double opacity = 1);
// Red, green, blue and opacity as 32-bit floats (0 to 1).
std::array<float, 4> colorComponents(const QColor& color);

} // namespace ostrel
