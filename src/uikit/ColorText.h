#pragma once
// Every textual form of a colour in the kit: what the colour row's hex field
// accepts (hex in full or shorthand, colour names with a shade word), the hex
// and alpha texts written back, and the picker's RGB text. Pure functions on
// strings and 24-bit 0xRRGGBB values (alpha is never part of the value).

#include <QColor>
#include <QMap>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace ostrel {

struct ColorShades {
    std::uint32_t light = 0;
    std::uint32_t mid = 0;
    std::uint32_t dark = 0;
};

class ColorText {
public:
    ColorText() = delete;

    // The named colours, keyed by lower-case name ("grey", not "gray").
    static const QMap<QString, ColorShades>& ramps();

    // The hex field's text: hex digits (any "#" dropped), else a name.
    static std::optional<std::uint32_t> parseColor(const QString& text);
    // A colour name with an optional shade word in any order.
    static std::optional<std::uint32_t> named(const QString& text);

    // 0xRRGGBB of a colour in sRGB, channels rounded; black when invalid.
    static std::uint32_t hexValue(const QColor& color);
    // Six upper-case digits, no "#".
    static QString hexText(const QColor& color);
    // Opacity in whole percent, rounded; 100 when invalid.
    static int alphaPercent(const QColor& color);
    // A whole number 0 to 100, "%" signs and surrounding spaces or tabs
    // allowed; the opacity 0…1, or nothing (never clamped).
    static std::optional<double> parseAlpha(const QString& text);
    // "RGB(r, g, b)" with channels truncated, not rounded.
    static QString rgbText(const QColor& color);
    // The first three numbers of the text when each is at most 255.
    static std::optional<std::array<int, 3>> parseRgb(const QString& text);

    // An opaque-or-not sRGB colour from a 24-bit value and an opacity.
    static QColor fromValue(std::uint32_t value, qreal opacity = 1.0);
};

} // namespace ostrel
