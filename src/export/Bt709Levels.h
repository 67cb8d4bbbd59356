#pragma once
// 8-bit BT.709 at limited range (Y 16…235, chroma 16…240) to and from 8-bit
// RGB, and the sRGB transfer curve, for the export's CPU work on YUV 4:2:0
// pictures where the GPU's RGB results must be matched.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace ostrel::bt709 {

constexpr double kRed = 0.2126;
constexpr double kBlue = 0.0722;
constexpr double kGreen = 1 - kRed - kBlue;

inline int to8Bit(double c)
{
    return int(std::lround(std::clamp(c, 0.0, 255.0)));
}

struct Rgb8 {
    int r, g, b;
};

inline Rgb8 rgbOf(int y, int cb, int cr)
{
    const double luma = 1.164383562 * (y - 16);
    const double u = cb - 128;
    const double v = cr - 128;
    return {to8Bit(luma + 1.792741071 * v), to8Bit(luma - 0.213248614 * u - 0.532909329 * v),
            to8Bit(luma + 2.112401786 * u)};
}

// Y (8 bits) and unrounded Cb and Cr of RGB given as 0…1.
struct Ycc {
    std::uint8_t y;
    double cb, cr;
};

inline Ycc yccOf(double r, double g, double b)
{
    const double luma = kRed * r + kGreen * g + kBlue * b;
    return {std::uint8_t(to8Bit(16 + 219 * luma)), 128 + 224 * (b - luma) / (2 * (1 - kBlue)),
            128 + 224 * (r - luma) / (2 * (1 - kRed))};
}

inline double srgbDecoded(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

inline double srgbEncoded(double c)
{
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

// Linear light of each 8-bit sRGB level.
inline const std::array<float, 256>& linearOf8Bit()
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> values{};
        for (int i = 0; i < 256; ++i)
            values[std::size_t(i)] = float(srgbDecoded(i / 255.0));
        return values;
    }();
    return table;
}

} // namespace ostrel::bt709
