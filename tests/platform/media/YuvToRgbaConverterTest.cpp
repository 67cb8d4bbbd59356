// The vectorised and portable YUV 4:2:0 to RGBA conversions: every channel
// the exact matrix value rounded to the nearest level, each pixel with its
// own block's chroma, and both paths byte for byte the same (odd sizes,
// row tails, row ranges converted apart).

#include "common/ExactYuvColour.h"
#include "platform/media/YuvToRgbaConverter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace ostrel::media {
namespace {

// Random YUV planes together with the view the converter takes. The view points into this object's
// own vectors, so a copy would still point at the original's samples; pass it by reference.
struct NoisePicture {
    int width;
    int height;
    std::vector<std::uint8_t> plane[3];
    YuvToRgbaConverter::Planes planes;

    NoisePicture(int w, int h, unsigned seed) : width(w), height(h)
    {
        std::mt19937 noise(seed);
        // A 37 × 21 picture gets luma rows of 42 bytes, and 11 chroma rows of 19 samples in 22
        // bytes.
        const int chromaWidth = (w + 1) / 2 + 3; // strides wider than the rows
        for (int p = 0; p < 3; ++p) {
            const int stride = p ? chromaWidth : w + 5;
            const int rows = p ? (h + 1) / 2 : h;
            plane[p].resize(std::size_t(stride) * rows);
            for (std::uint8_t& byte : plane[p])
                byte = std::uint8_t(noise() & 0xff);
            planes.data[p] = plane[p].data();
            planes.stride[p] = stride;
        }
    }

    // Coordinates are those of the plane itself, so callers halve them for chroma.
    int sample(int p, int x, int y) const
    {
        return plane[p][std::size_t(y) * std::size_t(planes.stride[p]) + std::size_t(x)];
    }
};

// Converts the picture in the given number of row ranges, one after another into one buffer. The
// ranges meet without gap or overlap: 5 rows in three are 0–1, 1–3 and 3–5, which cuts through
// chroma blocks, and a single row gives two empty ranges before the real one. Each row ends in 8
// bytes of 0x5a that should survive.
std::vector<std::uint8_t> converted(const NoisePicture& picture, const YuvToRgbaConverter::Setup& setup,
                                    YuvToRgbaConverter::Path path, int bands = 1)
{
    const int stride = picture.width * 4 + 8;
    std::vector<std::uint8_t> rgba(std::size_t(stride) * picture.height, 0x5a);
    const YuvToRgbaConverter converter(setup, path);
    for (int band = 0; band < bands; ++band)
        converter.convertRows(picture.planes, rgba.data(), stride, picture.height * band / bands,
                              picture.height * (band + 1) / bands);
    return rgba;
}

struct ColourCase {
    YuvToRgbaConverter::Matrix matrix;
    bool fullRange;
};

class YuvToRgbaConverterTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(YuvToRgbaConverterTest, GivesTheRoundedMatrixValueWithTheBlocksChroma)
{
    const ColourCase colour = GetParam();
    // Both sizes are odd, so the last column and the last row have chroma blocks that are only
    // partly inside the picture: x = 36 uses chroma column 18, the last of 19.
    const NoisePicture picture(37, 21, 3);
    YuvToRgbaConverter::Setup setup{picture.width, picture.height, colour.matrix, colour.fullRange};
    const std::vector<std::uint8_t> rgba = converted(picture, setup, YuvToRgbaConverter::Path::Fastest);
    // Has to match the stride that converted() uses.
    const int stride = picture.width * 4 + 8;
    ::test::ColourErrorTally tally;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const ::test::ExactRgb exact
                = ::test::exactRgbOfYuv(picture.sample(0, x, y), picture.sample(1, x / 2, y / 2),
                                      picture.sample(2, x / 2, y / 2),
                                      colour.matrix == YuvToRgbaConverter::Matrix::Bt709, colour.fullRange);
            const std::uint8_t* pixel = &rgba[std::size_t(y) * stride + std::size_t(x) * 4];
            // Half a level, and the little the factors' own rounding adds at a tie.
            ASSERT_LE(tally.add(pixel, exact), 0.505) << "pixel " << x << "," << y;
            // The source has no alpha, so every pixel comes out opaque.
            ASSERT_EQ(pixel[3], 255);
        }
        // Nothing written past the row.
        EXPECT_EQ(rgba[std::size_t(y) * stride + std::size_t(picture.width) * 4], 0x5a);
    }
    // Errors within half a level could still all lean one way, as with truncation in place of
    // rounding. The signed mean shows such a bias.
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_LT(std::abs(tally.meanSigned(channel)), 0.05) << "channel " << channel;
}

TEST_P(YuvToRgbaConverterTest, BothPathsAndAnyRowSplitGiveTheSameBytes)
{
    const ColourCase colour = GetParam();
    // The widths lie below, at and above multiples of eight, so rows with and without a tail are
    // both converted, and the seed changes with the size.
    for (const auto& [width, height] : {std::pair{1, 1}, {7, 3}, {8, 2}, {9, 5}, {17, 4}, {33, 7}, {1920, 6}}) {
        const NoisePicture picture(width, height, unsigned(width * 31 + height));
        YuvToRgbaConverter::Setup setup{width, height, colour.matrix, colour.fullRange};
        // The portable result is the reference. Whole buffers are compared, so the padding has to
        // match as well.
        const auto portable = converted(picture, setup, YuvToRgbaConverter::Path::Portable);
        EXPECT_EQ(converted(picture, setup, YuvToRgbaConverter::Path::Fastest), portable) << width << "x" << height;
        EXPECT_EQ(converted(picture, setup, YuvToRgbaConverter::Path::Fastest, 3), portable)
            << width << "x" << height << " in three";
    }
}

// Runs both matrices in both ranges.
INSTANTIATE_TEST_SUITE_P(Colours, YuvToRgbaConverterTest,
                         ::testing::Values(ColourCase{YuvToRgbaConverter::Matrix::Bt709, false},
                                           ColourCase{YuvToRgbaConverter::Matrix::Bt709, true},
                                           ColourCase{YuvToRgbaConverter::Matrix::Bt601, false},
                                           ColourCase{YuvToRgbaConverter::Matrix::Bt601, true}),
                         [](const ::testing::TestParamInfo<ColourCase>& info) {
                             // Gives names such as Bt709Full and Bt601Video, which must differ
                             // from each other within the suite.
                             return std::string(info.param.matrix == YuvToRgbaConverter::Matrix::Bt709 ? "Bt709"
                                                                                                       : "Bt601")
                                 + (info.param.fullRange ? "Full" : "Video");
                         });

} // namespace
} // namespace ostrel::media
