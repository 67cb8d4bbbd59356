/*
 * Checks the curves that shape animation: cubic Bézier curves by their end points and known
 * values, then the named easings, which take such a curve as an argument but use it only for
 * Custom. The remaining tests cover the enum strings used by styles and the JSON form of a curve,
 * including which unknown or malformed values throw and which fall back.
 */
#include "model/BezierCurve.h"
#include "model/CardEasing.h"
#include "model/JsonFields.h"
#include "model/StyleEnums.h"

#include <gtest/gtest.h>

using namespace ostrel;

TEST(BezierCurve, EndsAndClampedInputs)
{
    // The second and fourth curves have y coordinates outside 0 to 1. The ends must still be 0 and
    // 1, and inputs beyond them are clamped.
    for (const BezierCurve& curve : {BezierCurve{0.42, 0, 0.58, 1}, BezierCurve{0.25, 1.5, 0.75, 1.5},
                                     BezierCurve{0, 0, 1, 1}, BezierCurve{0.9, -0.4, 0.1, 1.4}}) {
        EXPECT_DOUBLE_EQ(curve.value(0), 0);
        EXPECT_DOUBLE_EQ(curve.value(1), 1);
        EXPECT_DOUBLE_EQ(curve.value(-3), 0);
        EXPECT_DOUBLE_EQ(curve.value(7), 1);
    }
}

TEST(BezierCurve, KnownValues)
{
    // Both control points lie on the diagonal, so y equals x. The tolerance leaves room for
    // solving x for the curve parameter approximately.
    BezierCurve linear{0, 0, 1, 1};
    for (double x : {0.1, 0.33, 0.5, 0.77, 0.95})
        EXPECT_NEAR(linear.value(x), x, 0.0003);

    // By symmetry x = 0.5 is reached at parameter 0.5, where y = 0.375 * 1.5 + 0.375 * 1.5 + 0.125
    // = 1.25. Values above 1 are not clamped.
    EXPECT_NEAR((BezierCurve{0.25, 1.5, 0.75, 1.5}.value(0.5)), 1.25, 1e-12);

    BezierCurve ease{0.42, 0, 0.58, 1};
    // The curve is symmetric about its middle, so the values at 0.25 and 0.75 add up to 1.
    EXPECT_NEAR(ease.value(0.5), 0.5, 1e-12);
    EXPECT_NEAR(ease.value(0.25), 0.1292, 0.0005);
    EXPECT_NEAR(ease.value(0.75), 0.8708, 0.0005);
}

TEST(CardEasing, ApplyTable)
{
    const BezierCurve overshoot{0.25, 1.5, 0.75, 1.5};
    struct Case {
        CardEasing easing;
        double t;
        double expected;
    };
    // The values follow from the formulas: EaseOut at 0.5 is 1 - 0.5² = 0.75, EaseInOut at 0.25 is
    // 3t² - 2t³ = 0.15625, and QuintInOut at 0.25 is 16t⁵. Spring passes 1 before it settles. The
    // last two rows check that t is clamped to 0 and 1.
    const Case cases[] = {
        {CardEasing::Linear, 0.3, 0.3},         {CardEasing::EaseIn, 0.5, 0.25},
        {CardEasing::EaseOut, 0.5, 0.75},       {CardEasing::EaseInOut, 0.25, 0.15625},
        {CardEasing::QuintIn, 0.5, 0.03125},    {CardEasing::QuintOut, 0.5, 0.96875},
        {CardEasing::QuintInOut, 0.5, 0.5},     {CardEasing::QuintInOut, 0.25, 16 * 0.0009765625},
        {CardEasing::Spring, 0.5, 1.0876975},   {CardEasing::Custom, 0.5, 1.25},
        {CardEasing::Linear, -2, 0},            {CardEasing::EaseIn, 4, 1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(apply(c.easing, c.t, overshoot), c.expected, 1e-12) << toString(c.easing) << " at " << c.t;

    for (CardEasing easing : allCases<CardEasing>()) {
        EXPECT_NEAR(apply(easing, 0, overshoot), 0, 1e-15) << toString(easing);
        EXPECT_DOUBLE_EQ(apply(easing, 1, overshoot), 1) << toString(easing);
        if (easing != CardEasing::Custom) {
            // Swapping the curve for a straight one must change nothing except for Custom.
            EXPECT_EQ(apply(easing, 0.4, overshoot), apply(easing, 0.4, BezierCurve{0, 0, 1, 1}));
        }
    }
}

TEST(StyleEnums, RawValuesAndDecoding)
{
    EXPECT_EQ(toString(OutputAspect::R16_9), "r16_9");
    EXPECT_EQ(toString(CardEasing::QuintInOut), "quintInOut");
    EXPECT_EQ(toString(CameraAnchor::BottomRight), "bottomRight");
    EXPECT_EQ(fromString<BackgroundType>("none"), BackgroundType::None);
    EXPECT_FALSE(fromString<SlideDirection>("sideways").has_value());
    EXPECT_EQ(allCases<OutputAspect>().back(), OutputAspect::Custom);

    EXPECT_EQ(decodeEnum<OutputAspect>("r16_9", "a"), OutputAspect::R16_9);
    // Only the output aspect forgives an unknown string, by falling back to Auto; a value that is
    // not a string still throws. The other enums throw on unknown strings, and case counts.
    EXPECT_EQ(decodeEnum<OutputAspect>("r21_9", "a"), OutputAspect::Auto);
    EXPECT_THROW(decodeEnum<OutputAspect>(3, "a"), JsonDecodeError);
    EXPECT_THROW(decodeEnum<CursorStyle>("cross", "c"), JsonDecodeError);
    EXPECT_THROW(decodeEnum<CardEasing>("Linear", "e"), JsonDecodeError);

    EXPECT_DOUBLE_EQ(*fixedRatio(OutputAspect::R9_16), 0.5625);
    EXPECT_FALSE(fixedRatio(OutputAspect::Auto).has_value());
}

TEST(BezierCurve, JsonRoundTripAndMissingKey)
{
    BezierCurve curve{0.1, -0.2, 0.3, 1.4};
    auto json = parseJson(writeJson(toJson(curve), JsonStyle::Compact));
    EXPECT_EQ(BezierCurve::fromJson(JsonObject(json)), curve);
    // Compact output keeps the order x1, y1, x2, y2; sorting the keys would put x2 before y1.
    EXPECT_EQ(writeJson(toJson(curve), JsonStyle::Compact), R"({"x1":0.1,"y1":-0.2,"x2":0.3,"y2":1.4})");
    EXPECT_THROW(BezierCurve::fromJson(JsonObject(parseJson(R"({"x1":0,"y1":0,"x2":1})"))), JsonDecodeError);
    EXPECT_THROW(BezierCurve::fromJson(JsonObject(parseJson(R"({"x1":0,"y1":0,"x2":1,"y2":"1"})"))),
                 JsonDecodeError);
}
