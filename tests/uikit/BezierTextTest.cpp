/*
 * Checks the text form of a curve's four handle values in both directions, writing and reading.
 */
#include "uikit/BezierText.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(BezierText, ShowsWholeNumbersPlainAndOthersWithTwoDecimals)
{
    EXPECT_EQ(bezierText({0.42, 0, 0.58, 1}), QStringLiteral("0.42, 0, 0.58, 1"));
    EXPECT_EQ(bezierText({0.25, 0.1, 0.25, 1}), QStringLiteral("0.25, 0.10, 0.25, 1"));
    EXPECT_EQ(bezierText({0, -0.0, 1, 3}), QStringLiteral("0, 0, 1, 3"));
    // A value that is not whole keeps its decimals even when rounding makes it look whole, as
    // 0.999 does.
    EXPECT_EQ(bezierText({0.333, -0.5, 0.999, 1.5}), QStringLiteral("0.33, -0.50, 1.00, 1.50"));
}

TEST(BezierText, Parsing)
{
    struct Case {
        const char* text;
        std::optional<BezierHandles> expected;
    };
    // Pieces that are empty or not finite numbers are skipped, then exactly four must remain. The
    // first and third are held to 0–1, the others are free.
    const Case cases[] = {
        {"0.25, 0.1, 0.25, 1", BezierHandles{0.25, 0.1, 0.25, 1}},
        {"0.25,0.1,\t0.25 ,1", BezierHandles{0.25, 0.1, 0.25, 1}},
        {"0.1, 0.2, 0.3", std::nullopt},
        {"a, 0.1, 0.2, 0.3, 0.4", BezierHandles{0.1, 0.2, 0.3, 0.4}},
        {"-1, 3, 2, -2", BezierHandles{0, 3, 1, -2}},
        {",,0.1,, 0.2, 0.3, 0.4,", BezierHandles{0.1, 0.2, 0.3, 0.4}},
        {"nan, 0.1, 0.2, 0.3, 0.4", BezierHandles{0.1, 0.2, 0.3, 0.4}},
        {"0.1, 0.2, 0.3, 0.4, 0.5", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseBezierText(QString::fromLatin1(c.text)), c.expected) << c.text;
}

} // namespace
} // namespace ostrel
