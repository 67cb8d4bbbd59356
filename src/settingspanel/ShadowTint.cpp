/*
 * Converts a shadow tint between a packed 0xRRGGBB number with a separate opacity and a QColor.
 */
#include "settingspanel/ShadowTint.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

QColor shadowTintColor(std::uint32_t tintHex, double opacity)
{
    QColor color((tintHex >> 16) & 0xFF, (tintHex >> 8) & 0xFF, tintHex & 0xFF);
    // An opacity that is not finite counts as 1.0, and others are clamped, so 1.7 also becomes
    // opaque.
    color.setAlphaF(float(std::clamp(std::isfinite(opacity) ? opacity : 1.0, 0.0, 1.0)));
    return color;
}

ShadowTint shadowTintFrom(const QColor& color)
{
    if (!color.isValid())
        return {};
    const QColor rgb = color.toRgb();
    auto byte = [](float channel) {
        // Rounds to the nearest step: 0.5 gives 127.5 and so 128.
        return std::uint32_t(std::clamp<long>(std::lround(double(channel) * 255.0), 0, 255));
    };
    return {(byte(rgb.redF()) << 16) | (byte(rgb.greenF()) << 8) | byte(rgb.blueF()),
            std::clamp(double(rgb.alphaF()), 0.0, 1.0)};
}

} // namespace ostrel
