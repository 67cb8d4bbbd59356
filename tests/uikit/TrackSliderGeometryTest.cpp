#include "uikit/TrackSliderGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ostrel {
namespace {

TEST(TrackSliderGeometry, CenteredFill)
{
    struct Case {
        double value;
        double knobCentre;
        double fillStart;
        double fillWidth;
    };
    const Case cases[] = {{0.5, 56, 56, 0}, {0, 6, 6, 50}, {1, 106, 56, 50}};
    for (const Case& c : cases) {
        const TrackSliderGeometry g{112, 0, 1, c.value, true};
        EXPECT_DOUBLE_EQ(g.knobCentre(), c.knobCentre) << c.value;
        EXPECT_DOUBLE_EQ(g.fillStart(), c.fillStart) << c.value;
        EXPECT_DOUBLE_EQ(g.fillWidth(), c.fillWidth) << c.value;
    }
    const TrackSliderGeometry plain{112, 0, 1, 0.5, false};
    EXPECT_DOUBLE_EQ(plain.fillStart(), 0);
    EXPECT_DOUBLE_EQ(plain.fillWidth(), 56);
}

TEST(TrackSliderGeometry, PressMapsToValue)
{
    const TrackSliderGeometry g{112, 0, 1, 0, false};
    EXPECT_DOUBLE_EQ(g.valueAt(0, {}), 0);
    EXPECT_DOUBLE_EQ(g.valueAt(6, {}), 0);
    EXPECT_DOUBLE_EQ(g.valueAt(112, {}), 1);
    EXPECT_DOUBLE_EQ(g.valueAt(56, {}), 0.5);
    // Step 0.25: 0.374 snaps down, 0.375 rounds half away from zero.
    EXPECT_DOUBLE_EQ(g.valueAt(6 + 0.374 * 100, 0.25), 0.25);
    EXPECT_DOUBLE_EQ(g.valueAt(6 + 0.375 * 100, 0.25), 0.5);
    EXPECT_NEAR(g.valueAt(6 + 0.374 * 100, 0.0), 0.374, 1e-12);
    EXPECT_NEAR(g.valueAt(6 + 0.374 * 100, -1.0), 0.374, 1e-12);
    // A step larger than the range stays inside it.
    const TrackSliderGeometry small{112, 0, 1, 0, false};
    EXPECT_DOUBLE_EQ(small.valueAt(100, 3.0), 0);
}

TEST(TrackSliderGeometry, DegenerateInputsStayFinite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        TrackSliderGeometry g;
        double pressX;
        double expectedValue;
    };
    const Case cases[] = {
        {{112, 5, 5, 5, false}, 80, 5},     // empty range: the lower bound
        {{112, 5, 2, 3, false}, 80, 5},     // reversed range: the lower bound
        {{10, 0, 1, 0.5, false}, 2, 0},     // narrower than the knob: left half
        {{10, 0, 1, 0.5, false}, 8, 1},     //   … right half
        {{0, 0, 1, 0.5, false}, 0, 0},      // no width at all
        {{112, 0, 1, nan, true}, 56, 0.5},  // NaN value draws at the start
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(std::isfinite(c.g.fraction()));
        EXPECT_TRUE(std::isfinite(c.g.knobLeft()));
        EXPECT_TRUE(std::isfinite(c.g.fillWidth()));
        EXPECT_DOUBLE_EQ(c.g.valueAt(c.pressX, std::nullopt), c.expectedValue);
    }
    EXPECT_DOUBLE_EQ((TrackSliderGeometry{112, 0, 1, nan, false}.fraction()), 0);
}

} // namespace
} // namespace ostrel
