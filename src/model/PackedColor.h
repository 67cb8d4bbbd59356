#pragma once
// Stored colours: sRGB packed as 0xRRGGBB in the low 24 bits of an unsigned
// 32-bit number (red in bits 16 to 23), written in JSON as a plain decimal
// number. Opacity is never packed; a colour that has one stores it apart.

#include <cstdint>

namespace ostrel {

// sRGB components, nominally 0 to 1.
struct SrgbColor {
    double red = 0;
    double green = 0;
    double blue = 0;

    bool operator==(const SrgbColor&) const = default;
};

// Each channel × 255, rounded to the nearest whole number with halves away
// from zero. Components outside 0..1 (extended-range colours) are clamped
// into it first; a component that is not a number counts as 0, so a colour
// that cannot be converted packs as black.
std::uint32_t packColor(const SrgbColor& color);

// Each 8-bit channel divided by 255; bits above the low 24 are ignored.
SrgbColor unpackColor(std::uint32_t packed);

} // namespace ostrel
