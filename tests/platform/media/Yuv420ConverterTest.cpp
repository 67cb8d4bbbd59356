// The fast 4:2:0 conversion against swscale set up as the recorders set it up
// (area filter for the capture, bilinear for the export), and its vector path
// against its portable one, on noise and on gradients, for both byte orders,
// top-down and bottom-up. swscale resamples chroma of an odd-sized picture by
// the ratio of the sizes instead of keeping 2 × 2 blocks, so there chroma is
// checked against the block means worked out in double precision.

#include "platform/media/Yuv420Converter.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <random>
#include <vector>

namespace ostrel::media {
namespace {

using Converter = Yuv420Converter;

enum class Pattern { Noise, Gradient };

// One picture and the way to convert it. Pair averages the two rows of a chroma block, while
// Spread also takes in the row above and the row below. The last two fields have defaults, so most
// cases can stop at bottomUp.
struct ConversionCase {
    const char* name;
    int width;
    int height;
    Converter::ByteOrder order;
    Converter::ChromaRows chroma;
    Pattern pattern;
    bool bottomUp;
    Converter::Matrix matrix = Converter::Matrix::Bt709;
    bool fullRange = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ConversionCase. Failures then show the case's name instead of its raw bytes.
void PrintTo(const ConversionCase& c, std::ostream* out)
{
    *out << c.name;
}

struct Picture {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint8_t> bytes;
};

// The seed is fixed, so a case gets the same picture on every run and for each converter. Rows are
// 20 bytes longer than their pixels, which catches code that takes the stride to be width × 4.
Picture makePicture(const ConversionCase& c)
{
    Picture picture{c.width, c.height, c.width * 4 + 20, {}};
    picture.bytes.resize(std::size_t(picture.stride) * c.height);
    std::mt19937 noise(11);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            std::uint8_t* pixel = picture.bytes.data() + std::size_t(y) * picture.stride + 4 * x;
            for (int i = 0; i < 4; ++i) {
                // The ramps divide by the size less one, so that the last pixel reaches the full
                // value: at width 640, byte 0 of the top row ends at 639 × 255 / 639 = 255. The
                // max keeps a picture one pixel wide or high from dividing by zero.
                pixel[i] = c.pattern == Pattern::Noise
                    ? std::uint8_t(noise())
                    // Ramps of different slopes per byte, across the whole range.
                    : std::uint8_t((x * (i + 1) * 255 / std::max(1, c.width - 1) + y * (3 - i) * 255 / std::max(1, c.height - 1)) % 256);
            }
        }
    }
    return picture;
}

// Planes for a 4:2:0 picture, filled with 0xee so that writes into the padding after each row can
// be seen.
struct YuvPlanes {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> plane[3];
    int stride[3] = {};

    YuvPlanes(int w, int h) : width(w), height(h)
    {
        // Chroma sizes round up, so an odd last column or row still gets a sample. A 99 × 37
        // picture has luma rows of 99 samples in 104 bytes, and 19 chroma rows of 50 samples in 53
        // bytes.
        stride[0] = w + 5;
        stride[1] = stride[2] = (w + 1) / 2 + 3;
        plane[0].assign(std::size_t(stride[0]) * h, 0xee);
        for (int i = 1; i < 3; ++i)
            plane[i].assign(std::size_t(stride[i]) * ((h + 1) / 2), 0xee);
    }
    int planeWidth(int i) const { return i ? (width + 1) / 2 : width; }
    int planeHeight(int i) const { return i ? (height + 1) / 2 : height; }
    int at(int i, int x, int y) const { return plane[i][std::size_t(y) * stride[i] + x]; }
    // The view points into this object's vectors, so the object has to outlive it.
    Converter::Planes view()
    {
        Converter::Planes planes;
        for (int i = 0; i < 3; ++i) {
            planes.data[i] = plane[i].data();
            planes.stride[i] = stride[i];
        }
        return planes;
    }
};

// The picture's top row and the stride that walks it, reading it bottom-up when asked.
std::pair<const std::uint8_t*, int> rowsOf(const Picture& picture, bool bottomUp)
{
    if (!bottomUp)
        return {picture.bytes.data(), picture.stride};
    // Starts at the last row and steps back. For 320 × 180 the stride is 1300, so the walk begins
    // at byte 179 × 1300 = 232700 and moves by -1300 a row.
    return {picture.bytes.data() + std::size_t(picture.height - 1) * picture.stride, -picture.stride};
}

// Only the path differs between two calls for the same case, so a difference between their results
// comes from the path.
YuvPlanes convertFast(const ConversionCase& c, const Picture& picture, Converter::Path path)
{
    Converter::Setup setup;
    setup.width = c.width;
    setup.height = c.height;
    setup.order = c.order;
    setup.chroma = c.chroma;
    setup.matrix = c.matrix;
    setup.fullRange = c.fullRange;
    const Converter converter(setup, path);
    YuvPlanes planes(c.width, c.height);
    const auto [top, stride] = rowsOf(picture, c.bottomUp);
    converter.convert(top, stride, planes.view());
    return planes;
}

YuvPlanes convertWithSwscale(const ConversionCase& c, const Picture& picture)
{
    // The fourth byte plays no part in either order, as YUV420P has no alpha.
    const AVPixelFormat format = c.order == Converter::ByteOrder::Bgra ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_RGBA;
    const int flags = c.chroma == Converter::ChromaRows::Pair ? SWS_AREA : SWS_BILINEAR;
    SwsContext* scaler = sws_getContext(c.width, c.height, format, c.width, c.height, AV_PIX_FMT_YUV420P, flags,
                                        nullptr, nullptr, nullptr);
    // ASSERT_TRUE works only in functions returning void. So the failure is recorded here and the
    // planes go back still filled with 0xee.
    EXPECT_TRUE(scaler);
    YuvPlanes planes(c.width, c.height);
    if (!scaler)
        return planes;
    const int* table = sws_getCoefficients(c.matrix == Converter::Matrix::Bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
    // The source is full-range RGB and the target range follows the case. Brightness 0 leaves
    // levels alone, and 1 << 16 is 1.0 in 16.16 fixed point for contrast and saturation.
    sws_setColorspaceDetails(scaler, table, 1, table, c.fullRange ? 1 : 0, 0, 1 << 16, 1 << 16);
    const auto [top, stride] = rowsOf(picture, c.bottomUp);
    const std::uint8_t* source[4] = {top, nullptr, nullptr, nullptr};
    const int sourceStride[4] = {stride, 0, 0, 0};
    std::uint8_t* target[4] = {planes.plane[0].data(), planes.plane[1].data(), planes.plane[2].data(), nullptr};
    sws_scale(scaler, source, sourceStride, 0, c.height, target, planes.stride);
    sws_freeContext(scaler);
    return planes;
}

// Chroma in double precision: the block filter over the picture with its
// edges repeated.
YuvPlanes referenceChroma(const ConversionCase& c, const Picture& picture)
{
    const bool bt709 = c.matrix == Converter::Matrix::Bt709;
    // The three weights add up to 1, so grey has no chroma: for BT.709 green gets 1 - 0.2126 -
    // 0.0722 = 0.7152.
    const double kr = bt709 ? 0.2126 : 0.299, kb = bt709 ? 0.0722 : 0.114, kg = 1 - kr - kb;
    const double scale = (c.fullRange ? 255.0 : 224.0) / 255.0;
    const bool bgra = c.order == Converter::ByteOrder::Bgra;
    const auto [top, stride] = rowsOf(picture, c.bottomUp);
    // Here rgb is 0 for red, 1 for green and 2 for blue, so red is byte 2 of a BGRA pixel.
    // Clamping the coordinates repeats the edges. The row offset is signed because the stride is
    // negative for bottom-up pictures. C++17 lambdas cannot capture structured bindings directly,
    // hence the copies of top and stride.
    auto channel = [&, top = top, stride = stride](int x, int y, int rgb) {
        x = std::clamp(x, 0, c.width - 1);
        y = std::clamp(y, 0, c.height - 1);
        const int byte = bgra ? 2 - rgb : rgb;
        return double(top[std::ptrdiff_t(y) * stride + 4 * x + byte]);
    };
    // Only planes 1 and 2 are filled in; luma stays at 0xee and must not be compared.
    YuvPlanes planes(c.width, c.height);
    for (int j = 0; j < planes.planeHeight(1); ++j) {
        for (int i = 0; i < planes.planeWidth(1); ++i) {
            double rgb[3] = {};
            for (int k = 0; k < 3; ++k) {
                for (int dx = 0; dx < 2; ++dx) {
                    // Pair weighs the four pixels of the block equally. Spread weighs four rows 1,
                    // 3, 3, 1, which over two columns adds up to 16. In the first chroma row the
                    // row above is off the picture and repeats row 0, which then weighs 4 of 8.
                    if (c.chroma == Converter::ChromaRows::Pair) {
                        rgb[k] += (channel(2 * i + dx, 2 * j, k) + channel(2 * i + dx, 2 * j + 1, k)) / 4;
                    } else {
                        rgb[k] += (channel(2 * i + dx, 2 * j - 1, k) + 3 * channel(2 * i + dx, 2 * j, k)
                                   + 3 * channel(2 * i + dx, 2 * j + 1, k) + channel(2 * i + dx, 2 * j + 2, k))
                            / 16;
                    }
                }
            }
            // Pure blue gives 127.5 × scale above the middle: 128 + 112 = 240 in video range. In
            // full range it is about 255.5, which can round to 256 and would wrap to 0 in a byte
            // without the clamp.
            const double blue = 128 + scale * (-kr * rgb[0] - kg * rgb[1] + (1 - kb) * rgb[2]) / (2 * (1 - kb));
            const double red = 128 + scale * ((1 - kr) * rgb[0] - kg * rgb[1] - kb * rgb[2]) / (2 * (1 - kr));
            planes.plane[1][std::size_t(j) * planes.stride[1] + i] = std::uint8_t(std::clamp(std::lround(blue), 0L, 255L));
            planes.plane[2][std::size_t(j) * planes.stride[2] + i] = std::uint8_t(std::clamp(std::lround(red), 0L, 255L));
        }
    }
    return planes;
}

// Both pictures must have the same size, since a's size sets the loops. Padding is left out.
int largestDifference(const YuvPlanes& a, const YuvPlanes& b, int plane)
{
    int largest = 0;
    for (int y = 0; y < a.planeHeight(plane); ++y)
        for (int x = 0; x < a.planeWidth(plane); ++x)
            largest = std::max(largest, std::abs(a.at(plane, x, y) - b.at(plane, x, y)));
    return largest;
}

// Bytes of the plane outside the picture's samples that were written to.
bool paddingUntouched(const YuvPlanes& planes)
{
    // Each luma row ends in 5 padding bytes and each chroma row in 3.
    for (int i = 0; i < 3; ++i)
        for (int y = 0; y < planes.planeHeight(i); ++y)
            for (int x = planes.planeWidth(i); x < planes.stride[i]; ++x)
                if (planes.at(i, x, y) != 0xee)
                    return false;
    return true;
}

class Yuv420ConverterTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Yuv420ConverterTest, MatchesSwscaleAndItsPortablePath)
{
    const ConversionCase& c = GetParam();
    const Picture picture = makePicture(c);
    const YuvPlanes fast = convertFast(c, picture, Converter::Path::Fastest);
    const YuvPlanes portable = convertFast(c, picture, Converter::Path::Portable);
    // The two paths must agree exactly, while the comparisons with swscale and the reference below
    // allow one level for rounding.
    for (int plane = 0; plane < 3; ++plane)
        EXPECT_EQ(largestDifference(fast, portable, plane), 0) << c.name << ", plane " << plane;
    EXPECT_TRUE(paddingUntouched(fast)) << c.name;

    const YuvPlanes swscale = convertWithSwscale(c, picture);
    EXPECT_LE(largestDifference(fast, swscale, 0), 1) << c.name;
    const bool blocksKept = c.width % 2 == 0 && c.height % 2 == 0;
    // Either way the conditional yields a temporary, which the const reference keeps alive to the
    // end of the test.
    const YuvPlanes& chroma = blocksKept ? swscale : referenceChroma(c, picture);
    EXPECT_LE(largestDifference(fast, chroma, 1), 1) << c.name;
    EXPECT_LE(largestDifference(fast, chroma, 2), 1) << c.name;
    if (blocksKept) {
        // swscale keeps the blocks at even sizes, where it agrees with the reference too.
        const YuvPlanes reference = referenceChroma(c, picture);
        EXPECT_LE(largestDifference(fast, reference, 1), 1) << c.name;
        EXPECT_LE(largestDifference(fast, reference, 2), 1) << c.name;
    }
}

using Order = Converter::ByteOrder;
using Rows = Converter::ChromaRows;

// The sizes cover even and odd pictures, one narrower than a vector and a single pixel. Tests are
// named by index because the case names contain spaces, which GoogleTest does not accept in a test
// name.
INSTANTIATE_TEST_SUITE_P(
    Pictures, Yuv420ConverterTest,
    ::testing::Values(
        ConversionCase{"capture 1080p noise", 1920, 1080, Order::Bgra, Rows::Pair, Pattern::Noise, false},
        ConversionCase{"capture gradient", 640, 360, Order::Bgra, Rows::Pair, Pattern::Gradient, false},
        ConversionCase{"capture odd width and height", 99, 37, Order::Bgra, Rows::Pair, Pattern::Noise, false},
        ConversionCase{"export noise bottom-up", 320, 180, Order::Rgba, Rows::Spread, Pattern::Noise, true},
        ConversionCase{"export gradient", 322, 182, Order::Rgba, Rows::Spread, Pattern::Gradient, false},
        ConversionCase{"export odd sizes bottom-up", 53, 41, Order::Rgba, Rows::Spread, Pattern::Noise, true},
        ConversionCase{"narrower than a vector", 6, 4, Order::Rgba, Rows::Pair, Pattern::Noise, false},
        ConversionCase{"one pixel", 1, 1, Order::Bgra, Rows::Spread, Pattern::Noise, false},
        ConversionCase{"BT.601 full range", 80, 46, Order::Bgra, Rows::Pair, Pattern::Noise, false,
                       Converter::Matrix::Bt601, true}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return "case" + std::to_string(info.index); });

TEST(Yuv420ConverterLevels, GreyStaysGreyAndTheRangeEndsAreExact)
{
    for (const bool fullRange : {false, true}) {
        for (const int level : {0, 1, 128, 254, 255}) {
            // At 34 × 4 the chroma planes are 17 × 2. The noise is overwritten with the level,
            // fourth byte and padding included.
            ConversionCase c{"flat", 34, 4, Order::Bgra, Rows::Spread, Pattern::Noise, false,
                             Converter::Matrix::Bt709, fullRange};
            Picture picture = makePicture(c);
            std::fill(picture.bytes.begin(), picture.bytes.end(), std::uint8_t(level));
            const YuvPlanes planes = convertFast(c, picture, Converter::Path::Fastest);
            // Video range maps 0 to 16 and 255 to 235; level 1 gives 16.86, which rounds to 17.
            const int luma = fullRange ? level : int(std::lround(16 + level * 219.0 / 255.0));
            // Looks at the last luma sample of the last row and the last sample of the first
            // chroma plane, where a row's tail is converted, and at the first sample of the
            // second.
            EXPECT_EQ(planes.at(0, 33, 3), luma) << level;
            EXPECT_EQ(planes.at(1, 16, 1), 128) << level;
            EXPECT_EQ(planes.at(2, 0, 0), 128) << level;
        }
    }
}

} // namespace
} // namespace ostrel::media
