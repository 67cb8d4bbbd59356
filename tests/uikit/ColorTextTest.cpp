/*
 * Pins down the text forms of colours with tables of input and expected result, for hex and names,
 * opacity and RGB, and then checks the texts made from a QColor. nullopt means that the whole text
 * is refused, which the picker and the row answer by keeping their colour. Each table prints the
 * input with a failure, to name the row that broke.
 */
#include "uikit/ColorText.h"

#include <gtest/gtest.h>

using namespace ostrel;

TEST(ColorText, ParseColorTable)
{
    using V = std::optional<std::uint32_t>;
    // Hex comes first: 1, 2, 3 or 6 digits are filled up to six, so "a" gives AAAAAA, "1f" gives
    // 1F1F1F, "F80" gives FF8800, and "bad" is a number and not a word. Texts that are not hex are
    // read as words, in either order and with a blank or hyphen between them, but "#red" is
    // refused.
    struct Case {
        const char* text;
        V value;
    } cases[] = {
        {"", std::nullopt}, {"   ", std::nullopt}, {"#", std::nullopt}, {"##", std::nullopt},
        {"#fff", 0xFFFFFF}, {"FFF", 0xFFFFFF}, {" f#f#f ", 0xFFFFFF}, {"#1f", 0x1F1F1F}, {"a", 0xAAAAAA},
        {"F80", 0xFF8800}, {"#3d7dff", 0x3D7DFF}, {"\n#102030\t", 0x102030},
        {"#12345678", std::nullopt}, {"#1234", std::nullopt}, {"12345", std::nullopt},
        {"bad", 0xBBAADD}, {"beige", 0xE0D3C0}, {"#red", std::nullopt},
        {"Dark Blue", 0x1B4FA8}, {"blue-dark", 0x1B4FA8}, {"dark  blue", 0x1B4FA8}, {"blue dark", 0x1B4FA8},
        {"light gray", 0xD1D1D6}, {"GRAY", 0x8E8E93}, {"blue", 0x3D7DFF}, {"medium red", 0xE24B4A},
        {"mid violet", 0x8E5FE0}, {"blue grey", 0x3D7DFF},
        {"light", 0xF5F5F5}, {"dark", 0x1C1C1E}, {"mid", std::nullopt}, {"medium", std::nullopt},
        {"light dark blue", 0x7FB2F0}, {"chartreuse", std::nullopt}, {"dark white", 0xF0F0F0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorText::parseColor(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_EQ(ColorText::ramps().size(), 20);
}

TEST(ColorText, AlphaTable)
{
    using A = std::optional<double>;
    // Outer blanks and tabs go first, then the percent signs, and what is left has to be a whole
    // number from 0 to 100. That order is why "50 %" fails: dropping the sign leaves a trailing
    // blank.
    struct Case {
        const char* text;
        A opacity;
    } cases[] = {
        {"50%", 0.5}, {" 50 ", 0.5}, {"+50", 0.5}, {"\t50%\t", 0.5}, {"100", 1.0}, {"-0", 0.0}, {"0", 0.0},
        {"%5%0", 0.5}, {"50 %", std::nullopt}, {"101", std::nullopt}, {"-1", std::nullopt},
        {"abc", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"5 0", std::nullopt},
        {"50\n", std::nullopt}, {"99999999999999999999", std::nullopt}, {"50.5", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorText::parseAlpha(QString::fromUtf8(c.text)), c.opacity) << c.text;
}

TEST(ColorText, RgbTable)
{
    using R = std::optional<std::array<int, 3>>;
    // The first three usable runs of digits count, so a minus sign vanishes and a fourth number of
    // 999 is ignored. A run too long for an int is skipped, but 300 is a readable number and makes
    // the whole text fail.
    struct Case {
        const char* text;
        R rgb;
    } cases[] = {
        {"RGB(10, 20, 30)", std::array{10, 20, 30}}, {"10 20 30", std::array{10, 20, 30}},
        {"10,20,30,40", std::array{10, 20, 30}}, {"-5 -6 -7", std::array{5, 6, 7}},
        {"255 255 255 999", std::array{255, 255, 255}}, {"10 20", std::nullopt}, {"10 20 300", std::nullopt},
        {"", std::nullopt}, {"1 99999999999999999999 2 3", std::array{1, 2, 3}},
        {"\u0661\u0662 1 2 3", std::array{1, 2, 3}}, // Arabic-Indic digits are dropped
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorText::parseRgb(QString::fromUtf8(c.text)), c.rgb) << c.text;
}

TEST(ColorText, TextsWrittenBack)
{
    // 0.5 * 255 = 127.5 tells the two texts apart: hex goes up to 128, which is 80, and RGB down
    // to 127.
    const QColor half = QColor::fromRgbF(0.5f, 0.0f, 1.0f, 0.404f);
    EXPECT_EQ(ColorText::hexText(half), "8000FF") << "hex rounds";
    EXPECT_EQ(ColorText::rgbText(half), "RGB(127, 0, 255)") << "RGB truncates";
    EXPECT_EQ(ColorText::alphaPercent(half), 40);
    // Because rgbText truncates, a stored channel slightly below its whole number would read one
    // less, such as 124 for 125.
    for (int channel = 0; channel <= 255; ++channel) // whole channels survive storage
        ASSERT_EQ(ColorText::rgbText(QColor(channel, channel, 255 - channel)),
                  QStringLiteral("RGB(%1, %1, %2)").arg(channel).arg(255 - channel));
    EXPECT_EQ(ColorText::alphaPercent(QColor::fromRgbF(0, 0, 0, 0.005f)), 1) << "halves away from zero";
    EXPECT_EQ(ColorText::hexText(QColor::fromRgb(0, 0x0A, 0x0B)), "000A0B");
    // An invalid QColor reads as opaque black here, while AreaColorPicker opens it as white.
    EXPECT_EQ(ColorText::hexText(QColor()), "000000") << "an unconvertible colour shows black";
    EXPECT_EQ(ColorText::alphaPercent(QColor()), 100);
    EXPECT_EQ(ColorText::rgbText(QColor()), "RGB(0, 0, 0)");
    // Colours held in other models are converted to sRGB first.
    EXPECT_EQ(ColorText::hexText(QColor::fromHsvF(0, 1, 1)), "FF0000");
}
