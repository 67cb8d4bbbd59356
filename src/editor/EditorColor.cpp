/*
 * Converts between QColor and the packed and float forms. Packing, opacity and float components
 * all go through one sRGB conversion, so an invalid colour gets the same opaque black in each of
 * them.
 */
#include "editor/EditorColor.h"

#include "model/PackedColor.h"

namespace ostrel {
namespace {

// Components of the colour in sRGB; extended-range colours keep values
// outside 0..1, which packing clamps.
std::array<double, 4> srgbComponents(const QColor& color)
{
    if (!color.isValid())
        return {0, 0, 0, 1};
    // Extended-range colours skip toRgb(), which would squeeze their components into the ordinary
    // range.
    const QColor rgb = color.spec() == QColor::ExtendedRgb ? color : color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

} // namespace

std::uint32_t packedColor(const QColor& color)
{
    const auto c = srgbComponents(color);
    return packColor({c[0], c[1], c[2]});
}

double colorOpacity(const QColor& color)
{
    return srgbComponents(color)[3];
}

QColor colorFromPacked(std::uint32_t packed, double opacity)
{
    const SrgbColor c = unpackColor(packed);
    // The opacity must lie in 0 to 1: outside it fromRgbF gives an invalid colour, whose opacity
    // then reads back as 1.
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
        static_cast<float>(opacity));
}

std::array<float, 4> colorComponents(const QColor& color)
{
    const auto c = srgbComponents(color);
    return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]), static_cast<float>(c[3])};
}

} // namespace ostrel
