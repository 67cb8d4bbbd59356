/*
 * Checks that each listed capture mode and aspect ratio survives conversion to its string and
 * back, and that unlisted strings give an empty optional. The expected list sizes, four and six,
 * are written out, so extending either enum means changing them here.
 */
#include "model/CaptureTarget.h"

#include <gtest/gtest.h>

using namespace ostrel;

TEST(CaptureMode, RawValuesRoundTripAndOthersGiveNothing)
{
    ASSERT_EQ(allCaptureModes.size(), 4u);
    EXPECT_EQ(allCaptureModes.front(), CaptureMode::FullScreen);
    for (CaptureMode mode : allCaptureModes)
        EXPECT_EQ(captureModeFromString(toString(mode)), mode);
    EXPECT_EQ(captureModeFromString("region"), CaptureMode::Region);
    // Matching is exact: a capital letter, a trailing space or an empty string is refused.
    for (const char* bad : {"Region", "region ", "", "fullscreen"})
        EXPECT_FALSE(captureModeFromString(bad).has_value()) << bad;
}

TEST(AspectRatio, RawValuesRoundTripAndOthersGiveNothing)
{
    ASSERT_EQ(allAspectRatios.size(), 6u);
    EXPECT_EQ(allAspectRatios.front(), AspectRatio::Free);
    EXPECT_EQ(allAspectRatios.back(), AspectRatio::R9_16);
    for (AspectRatio ratio : allAspectRatios)
        EXPECT_EQ(aspectRatioFromString(toString(ratio)), ratio);
    EXPECT_EQ(aspectRatioFromString("r16_9"), AspectRatio::R16_9);
    EXPECT_FALSE(aspectRatioFromString("16:9").has_value());
    EXPECT_FALSE(widthOverHeight(AspectRatio::Free).has_value());
    // 9 / 16 = 0.5625, width over height.
    EXPECT_DOUBLE_EQ(*widthOverHeight(AspectRatio::R9_16), 0.5625);
}
