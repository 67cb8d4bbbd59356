/*
 * Checks how a number field turns values into text and text back into values, with no widget
 * involved. Two helpers build the rule sets: one for a slider row from 0 to 100, the other for a
 * scrub field from -1 to 1 whose stored value is multiplied by a scale for display. Tables of
 * cases go through display() and committed(), single calls through stepped() and scrubbed().
 * Bounds are in stored units, typedMax in display units.
 */
#include "uikit/NumberFieldRules.h"
#include "uikit/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ostrel {
namespace {

NumberFieldRules sliderRules(int decimals, QString suffix = {}, std::optional<double> typedMax = {})
{
    return {NumberFieldKind::SliderRow, 0, 100, 1, decimals, std::move(suffix), typedMax, false};
}

NumberFieldRules scrubRules(double scale, int decimals, bool showsSign, std::optional<double> typedMax = {})
{
    return {NumberFieldKind::ScrubField, -1, 1, scale, decimals, QStringLiteral("%"), typedMax, showsSign};
}

TEST(NumberText, ParsesOnlyFiniteDecimals)
{
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // The text must be the number and nothing else: a leading blank, a unit or a comma yields no
    // value, and neither does 1e999, which overflows a double.
    const Case cases[] = {
        {"12", 12},     {"-3.5", -3.5}, {"+.5", 0.5},   {"4.", 4},         {"1e3", 1000},  {"2.5E-1", 0.25},
        {"", {}},       {"nan", {}},    {"inf", {}},    {"-infinity", {}}, {"0x10", {}},   {"1e999", {}},
        {"1 2", {}},    {".", {}},      {"--1", {}},    {"12px", {}},      {" 1", {}},     {"1,5", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseFiniteDecimal(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(NumberFieldRules, SliderRowDisplay)
{
    struct Case {
        int decimals;
        double value;
        const char* shown;
    };
    // Halves round away from zero (2.5 gives 3, -2.5 gives -3), then trailing zeros go, so 1.999
    // at two decimals shows as 2. A value that rounds to zero loses its minus sign.
    const Case cases[] = {
        {1, 2.0, "2"},     {1, 2.5, "2.5"},   {2, 1.234, "1.23"}, {2, 1.999, "2"},   {0, 2.5, "3"},
        {0, -2.5, "-3"},   {2, -0.001, "0"},  {1, 0.05, "0.1"},   {3, 1e20, "100000000000000000000"},
        {1, std::numeric_limits<double>::quiet_NaN(), "\u2013"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sliderRules(c.decimals).display(c.value), QString::fromUtf8(c.shown)) << c.value;
}

TEST(NumberFieldRules, ScrubFieldDisplay)
{
    struct Case {
        double scale;
        int decimals;
        bool showsSign;
        double value;
        const char* shown;
    };
    // -0.003 times 100 is -0.3, which rounds to a 0 without a sign, while an exact 0 shows +0. The
    // double nearest 1.005 lies just below it, so two decimals give 1.00, shown as +1. A scale of
    // 0 leaves the value unscaled.
    const Case cases[] = {
        {100, 0, true, 0, "+0"},         {100, 0, true, 0.25, "+25"},  {100, 0, true, -0.25, "-25"},
        {100, 0, true, -0.003, "0"},     {100, 1, false, 0.1234, "12.3"}, {100, 1, false, 0.12, "12"},
        {1, 2, true, 1.005, "+1"},   {0, 0, false, 3, "3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scrubRules(c.scale, c.decimals, c.showsSign).display(c.value), QString::fromUtf8(c.shown)) << c.value;
}

TEST(NumberFieldRules, SliderRowCommit)
{
    const NumberFieldRules rules = sliderRules(0, QStringLiteral(" px"), 400);
    struct Case {
        const char* typed;
        std::optional<double> committed;
    };
    // The comma and the outer blanks that parseFiniteDecimal() refuses are accepted here, and so
    // is the row's own suffix. typedMax replaces the upper bound of 100, so 250 stays and 500
    // becomes 400.
    const Case cases[] = {
        {"12,5", 12.5}, {"  7  ", 7}, {"40 px", 40}, {"250", 250}, {"500", 400}, {"-5", 0},
        {"", {}},       {"abc", {}},  {"nan", {}},   {"inf", {}},  {"0x20", {}}, {"40%", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rules.committed(QString::fromLatin1(c.typed)), c.committed) << c.typed;
    // Without typedMax the range's upper bound holds.
    EXPECT_EQ(sliderRules(0).committed(QStringLiteral("250")), 100.0);
}

TEST(NumberFieldRules, ScrubFieldCommitRemovesOnlyPercent)
{
    NumberFieldRules rules = scrubRules(100, 0, false, 300);
    rules.suffix = QStringLiteral(" px");
    rules.upper = 1;
    rules.lower = 0;
    EXPECT_EQ(rules.committed(QStringLiteral("40%")), 0.4);
    EXPECT_EQ(rules.committed(QStringLiteral("40 px")), std::nullopt);
    // 350 exceeds the typedMax of 300, and 300 / 100 gives 3.0, above the range's own upper bound
    // of 1.
    EXPECT_EQ(rules.committed(QStringLiteral("350")), 3.0);
    EXPECT_EQ(rules.committed(QStringLiteral("-20")), 0.0);
    rules.typedMax.reset();
    EXPECT_EQ(rules.committed(QStringLiteral("350")), 1.0);
}

TEST(NumberFieldRules, ArrowStepsAndScrubbing)
{
    const NumberFieldRules slider = sliderRules(0, {}, 400);
    EXPECT_EQ(slider.stepped(10, 1, false), 11);
    // The large step is ten small ones: 10 - 10 gives 0, and 395 + 10 is held at 400.
    EXPECT_EQ(slider.stepped(10, -1, true), 0);
    EXPECT_EQ(slider.stepped(395, 1, true), 400);
    EXPECT_EQ(slider.stepped(std::numeric_limits<double>::quiet_NaN(), 1, false), 1);

    NumberFieldRules scrub = scrubRules(100, 0, false, 300);
    EXPECT_NEAR(scrub.stepped(0.5, 1, false), 0.51, 1e-12);
    EXPECT_NEAR(scrub.stepped(0.5, -1, true), 0.4, 1e-12);
    // 180 px sweep the whole range; scrubbing ignores typedMax.
    EXPECT_DOUBLE_EQ(scrub.scrubbed(0, 90), 1);
    EXPECT_DOUBLE_EQ(scrub.scrubbed(0, 45), 0.5);
    EXPECT_DOUBLE_EQ(scrub.scrubbed(0, 0), 0);
    EXPECT_DOUBLE_EQ(scrub.scrubbed(0, -500), -1);
    scrub.upper = scrub.lower; // an empty range stays put
    EXPECT_DOUBLE_EQ(scrub.scrubbed(-1, 50), -1);
}

} // namespace
} // namespace ostrel
