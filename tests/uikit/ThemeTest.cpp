/*
 * Checks the theme's choice between dark and light, the mapping of desktop portal answers to a
 * preference, and the colours and fonts that result. The appearance settings are static and shared
 * by the whole process, so the fixture puts them back after each test. A test can therefore change
 * the flags or the scheme reader and leave them as they are when it ends.
 */
#include "uikit/PortalColorScheme.h"
#include "uikit/SectionHeader.h"
#include "uikit/Theme.h"

#include "UikitScreenshot.h"

#include <QDBusVariant>
#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// Restores the launch defaults after each case.
class ThemeTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so a test that stops early does not pass its appearance on
    // to the next.
    void TearDown() override
    {
        Theme::setFollowSystem(false);
        Theme::setManualDark(true);
        Theme::setSystemSchemeReader({});
    }
};

} // namespace

TEST_F(ThemeTest, AppearanceFollowsFlagsAndSystemScheme)
{
    EXPECT_TRUE(Theme::isDark()) << "dark for the whole run by default";

    struct Case {
        bool follow;
        bool manual;
        std::optional<bool> system;
        bool dark;
    } cases[] = {
        {false, true, false, true},          // the system is ignored unless followed
        {false, false, true, false},
        {true, true, false, false},          // light preference or none
        {true, false, true, true},           // dark preference
        {true, false, std::nullopt, true},   // no portal: the app's own dark look
    };
    for (const Case& c : cases) {
        Theme::setFollowSystem(c.follow);
        Theme::setManualDark(c.manual);
        // The case is captured by copy because the reader stays installed after this pass of the
        // loop, until the next one or TearDown() replaces it.
        Theme::setSystemSchemeReader([c] { return c.system; });
        EXPECT_EQ(Theme::isDark(), c.dark) << c.follow << c.manual;
    }
}

TEST_F(ThemeTest, PortalValuesMapToPreferences)
{
    // Only 1 means dark. 0, no preference, and 2, light, both give false, while an answer that is
    // not a number gives no value at all, which isDark() treats differently from false.
    EXPECT_EQ(PortalColorScheme::fromPortalValue(QVariant(uint(0))), std::optional<bool>(false));
    EXPECT_EQ(PortalColorScheme::fromPortalValue(QVariant(uint(1))), std::optional<bool>(true));
    EXPECT_EQ(PortalColorScheme::fromPortalValue(QVariant(uint(2))), std::optional<bool>(false));
    // Older portals wrap the answer in a second variant.
    const QVariant wrapped = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(uint(1))))));
    EXPECT_EQ(PortalColorScheme::fromPortalValue(wrapped), std::optional<bool>(true));
    EXPECT_EQ(PortalColorScheme::fromPortalValue(QVariant(QStringLiteral("dark"))), std::nullopt);
}

TEST_F(ThemeTest, PickSplitsChannelsAndIgnoresTopByte)
{
    // The first argument is the light colour and the second the dark one. The run starts dark, so
    // this picks 0x232323, and 0x23 is 2 * 16 + 3 = 35 in each channel.
    EXPECT_EQ(Theme::pick(0xF0F0F0, 0x232323), QColor::fromRgb(35, 35, 35));
    Theme::setManualDark(false);
    EXPECT_EQ(Theme::pick(0xF0F0F0, 0x232323), QColor::fromRgb(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(Theme::pick(0xAB123456, 0), QColor::fromRgb(0x12, 0x34, 0x56));
    EXPECT_EQ(Theme::pick(0xAB123456, 0).alpha(), 255);
    EXPECT_EQ(Theme::accent(), QColor::fromRgb(61, 125, 255));
    // The tolerance leaves room for an alpha kept in eight bits, where 0.9 becomes 230 / 255,
    // about 0.902.
    EXPECT_NEAR(Theme::primaryText().alphaF(), 0.9, 0.01);
    // rgb() reports an opaque alpha in its top byte; the mask removes it so that the three colour
    // channels can be compared with black.
    EXPECT_EQ(Theme::primaryText().rgb() & 0xFFFFFF, 0u);
}

TEST_F(ThemeTest, FontsHaveTheirSizesAndMonoHasTabularDigits)
{
    EXPECT_EQ(Theme::label().pixelSize(), 10);
    EXPECT_EQ(Theme::header().pixelSize(), 11);
    EXPECT_EQ(Theme::header().weight(), QFont::DemiBold);
    EXPECT_EQ(Theme::labelMedium().weight(), QFont::Medium);
    const QFontMetricsF mono(Theme::mono());
    // Equal advances keep a number's width steady while its digits change; each digit is measured
    // against 0.
    for (char digit = '1'; digit <= '9'; ++digit)
        EXPECT_DOUBLE_EQ(mono.horizontalAdvance(QLatin1Char(digit)), mono.horizontalAdvance(QLatin1Char('0')));
}

TEST_F(ThemeTest, SectionHeaderScreenshotsInBothThemes)
{
    for (bool dark : {true, false}) {
        Theme::setManualDark(dark);
        SectionHeader header(QStringLiteral("Background"));
        header.resize(header.sizeHint() + QSize(24, 12));
        EXPECT_GT(header.sizeHint().width(), 20);
        EXPECT_TRUE(test::saveUikitScreenshot(&header, dark ? "section-header-dark" : "section-header-light",
                                              Theme::panelSurface()));
    }
}
