/*
 * Converts colour components to one packed integer and back; an 8-bit channel value survives
 * unpacking and repacking unchanged.
 */
#include "model/PackedColor.h"

#include <cmath>

namespace ostrel {
namespace {

std::uint32_t channel(double component)
{
    // NaN fails both comparisons below and would reach the integer cast, where its result is
    // undefined.
    if (std::isnan(component))
        return 0;
    const double clamped = component < 0 ? 0.0 : (component > 1 ? 1.0 : component);
    return static_cast<std::uint32_t>(std::round(clamped * 255));
}

} // namespace

std::uint32_t packColor(const SrgbColor& color)
{
    return channel(color.red) << 16 | channel(color.green) << 8 | channel(color.blue);
}

SrgbColor unpackColor(std::uint32_t packed)
{
    return {((packed >> 16) & 0xFF) / 255.0, ((packed >> 8) & 0xFF) / 255.0, (packed & 0xFF) / 255.0};
}

} // namespace ostrel
