// The banded conversion against the same conversion in one band, on noise
// (where any filter that stops at a band's edge shows at once), both ways
// between RGBA and YUV 4:2:0, top-down and bottom-up.

#include "common/ExactYuvColour.h"
#include "export/BandScaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace ostrel {
namespace {

// One conversion to check. The same noise is converted once in a single band and once with the
// number of bands given here, and name labels the failure messages.
struct BandCase {
    const char* name;
    int width;
    int height;
    AVPixelFormat source;
    AVPixelFormat target;
    int bands;
    bool bottomUp; // the source read with a negative stride
};

// The planes pointers point into bytes, which owns the memory. Returning or moving a set keeps
// them valid because a moved vector keeps its heap block, but a copy would still point into the
// set it was copied from.
struct PlaneSet {
    std::vector<std::vector<std::uint8_t>> bytes;
    std::uint8_t* planes[4] = {};
    int strides[4] = {};
};

// Planes for one picture of the format; filled with noise or zeros.
PlaneSet makePlanes(AVPixelFormat format, int width, int height, std::mt19937* noise)
{
    PlaneSet set;
    const bool rgba = format == AV_PIX_FMT_RGBA;
    const int count = rgba ? 1 : 3;
    for (int plane = 0; plane < count; ++plane) {
        const bool chroma = plane > 0;
        // Rows carry padding so that a conversion confusing stride with width shows up. At width
        // 96 an RGBA row takes 396 bytes, a luma row 104 and a chroma row 56.
        const int stride = rgba ? width * 4 + 12 : (chroma ? (width + 1) / 2 : width) + 8;
        // Chroma rounds up, so an odd height keeps its last half-covered row: 101 luma rows need
        // 51 chroma rows.
        const int rows = chroma ? (height + 1) / 2 : height;
        // The new bytes start at zero, which is what a target gets when no noise is passed.
        set.bytes.emplace_back(std::size_t(stride) * rows);
        if (noise) {
            for (std::uint8_t& byte : set.bytes.back())
                byte = std::uint8_t((*noise)() & 0xff);
        }
        // Later planes may make the outer vector reallocate, but that moves the inner vectors and
        // leaves their data where this pointer expects it.
        set.planes[plane] = set.bytes.back().data();
        set.strides[plane] = stride;
    }
    return set;
}

std::vector<std::vector<std::uint8_t>> convertInBands(const BandCase& c, PlaneSet& source, int bands)
{
    auto scaler = BandScaler::create(c.width, c.height, c.source, c.target, bands);
    // An ASSERT cannot be used in a function that returns a value, so a failed create is recorded
    // here and an empty result returned.
    EXPECT_TRUE(scaler);
    if (!scaler)
        return {};
    // Guards against a comparison of one band with one band, which would pass without testing
    // anything. An odd height is exempt, so that case checks only the output.
    if (bands > 1 && c.height % 2 == 0) {
        EXPECT_GT(scaler->bands(), 1) << c.name;
    }
    PlaneSet target = makePlanes(c.target, c.width, c.height, nullptr);
    const std::uint8_t* from[4] = {};
    int fromStride[4] = {};
    // Ends at the first null plane: after one for RGBA, after three for YUV.
    for (int plane = 0; plane < 4 && source.planes[plane]; ++plane) {
        const int rows = plane > 0 ? (c.height + 1) / 2 : c.height;
        // Bottom-up reading starts at the last row and steps back by a negative stride. For 64 ×
        // 90 RGBA the stride is 268, so the start lies 89 × 268 = 23852 bytes in. Each plane needs
        // its own row count here, as chroma has half the rows.
        from[plane] = c.bottomUp ? source.planes[plane] + std::ptrdiff_t(rows - 1) * source.strides[plane]
                                 : source.planes[plane];
        fromStride[plane] = c.bottomUp ? -source.strides[plane] : source.strides[plane];
    }
    BandScaler::Colour colour;
    colour.sourceMatrix = SWS_CS_ITU709;
    colour.sourceFullRange = false;
    colour.targetMatrix = SWS_CS_ITU709;
    colour.targetFullRange = false;
    scaler->convert(from, fromStride, target.planes, target.strides, colour);
    return target.bytes;
}

class BandScalerTest : public ::testing::TestWithParam<BandCase> {};

TEST_P(BandScalerTest, BandsGiveTheOneBandResult)
{
    const BandCase& c = GetParam();
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 noise(7);
    PlaneSet source = makePlanes(c.source, c.width, c.height, &noise);
    const auto whole = convertInBands(c, source, 1);
    const auto banded = convertInBands(c, source, c.bands);
    ASSERT_EQ(whole.size(), banded.size());
    for (std::size_t plane = 0; plane < whole.size(); ++plane) {
        // Only picture bytes are compared; what a conversion leaves in the padding after them does
        // not count.
        const int rowBytes = c.target == AV_PIX_FMT_RGBA ? c.width * 4 : (plane > 0 ? (c.width + 1) / 2 : c.width);
        // The stride is recovered from the plane's size, as only the bytes are returned. A 96 × 70
        // luma plane of 7280 bytes over 70 rows gives 104, and its chroma plane of 1960 bytes over
        // 35 rows gives 56.
        const int stride = int(whole[plane].size()) / (plane > 0 ? (c.height + 1) / 2 : c.height);
        int differing = 0;
        int firstRow = -1;
        for (std::size_t i = 0; i < whole[plane].size(); ++i) {
            if (int(i % stride) < rowBytes && whole[plane][i] != banded[plane][i]) {
                // The first differing row is kept for the message, since it tells which band edge
                // to look at.
                if (firstRow < 0)
                    firstRow = int(i / stride);
                ++differing;
            }
        }
        EXPECT_EQ(differing, 0) << c.name << ": plane " << plane << ", first at row " << firstRow;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Conversions, BandScalerTest,
    ::testing::Values(BandCase{"to 4:2:0, four bands", 96, 70, AV_PIX_FMT_RGBA, AV_PIX_FMT_YUV420P, 4, false},
                      BandCase{"to 4:2:0 bottom-up, three bands", 64, 90, AV_PIX_FMT_RGBA, AV_PIX_FMT_YUV420P, 3, true},
                      BandCase{"to 4:2:0, 1080p in four", 1920, 1080, AV_PIX_FMT_RGBA, AV_PIX_FMT_YUV420P, 4, false},
                      BandCase{"from 4:2:0, four bands", 96, 70, AV_PIX_FMT_YUV420P, AV_PIX_FMT_RGBA, 4, false},
                      BandCase{"from 4:2:0, odd height", 50, 101, AV_PIX_FMT_YUV420P, AV_PIX_FMT_RGBA, 4, false}),
    [](const ::testing::TestParamInfo<BandCase>& info) { return "case" + std::to_string(info.index); });

// Flat YUV pictures to RGBA against BT.709's limited-range matrix worked out
// in doubles: every sample within a level of the exact value, and no tone
// pushed the same way across the table (an export that goes through RGBA and
// back to YUV keeps any such bias).
struct FlatColour {
    int y, u, v;
};

TEST(BandScalerColour, YuvToRgbaGivesTheMatrixValues)
{
    // The first three are greys, with both chroma values at 128: a middle tone, then black at 16
    // and white at 235. The others mix tones across the limited range.
    const FlatColour colours[] = {{126, 128, 128}, {16, 128, 128},  {235, 128, 128}, {43, 139, 120},
                                  {190, 117, 137}, {81, 90, 240},   {145, 54, 34},   {63, 102, 212},
                                  {173, 166, 16},  {210, 124, 133}, {100, 150, 110}, {30, 120, 131}};
    constexpr int width = 64;
    constexpr int height = 48;
    ::test::ColourErrorTally tally;
    // Both band counts feed the same tally, so the mean checked at the end covers them together.
    for (int bands : {1, 4}) {
        for (const FlatColour& c : colours) {
            std::vector<std::uint8_t> y(width * height, std::uint8_t(c.y));
            std::vector<std::uint8_t> u(width * height / 4, std::uint8_t(c.u));
            std::vector<std::uint8_t> v(width * height / 4, std::uint8_t(c.v));
            std::vector<std::uint8_t> rgba(width * height * 4);
            auto scaler = BandScaler::create(width, height, AV_PIX_FMT_YUV420P, AV_PIX_FMT_RGBA, bands);
            ASSERT_TRUE(scaler);
            const std::uint8_t* from[4] = {y.data(), u.data(), v.data()};
            const int fromStride[4] = {width, width / 2, width / 2};
            std::uint8_t* to[4] = {rgba.data()};
            const int toStride[4] = {width * 4};
            BandScaler::Colour colour;
            colour.sourceMatrix = SWS_CS_ITU709;
            colour.sourceFullRange = false;
            scaler->convert(from, fromStride, to, toStride, colour);

            const ::test::ExactRgb exact = ::test::exactRgbOfYuv(c.y, c.u, c.v, true);
            // The picture is flat, so every pixel is held to the same exact value, including those
            // beside a band's edge.
            for (int i = 0; i < width * height; ++i)
                ASSERT_LT(tally.add(&rgba[i * 4], exact), 1.0)
                    << "Y " << c.y << " U " << c.u << " V " << c.v << ", " << bands << " bands";
        }
    }
    // Rounding errors up and down cancel in a signed mean, while a steady shift does not: 0.3 of a
    // level on every pixel would pass the limit of 1.0 above and fail here.
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_LT(std::abs(tally.meanSigned(channel)), 0.25) << "channel " << channel;
}

} // namespace
} // namespace ostrel
