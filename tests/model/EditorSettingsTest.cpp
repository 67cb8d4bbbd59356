/*
 * Checks the JSON form of the editor settings, their equality, and the packing of colours into
 * integers. Decoding tests start from a text with just the required keys and vary one key at a
 * time; full records come from the shared samples. Newer pixel fields live beside older fractions
 * of a length of 2000, and the tests pin down how each is derived from the other.
 */
#include "RecordSamples.h"

#include "model/EditorSettings.h"
#include "model/PackedColor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ostrel;

namespace {

// Colours are decimal integers in the file: 2894894 is 0x2C2C2E and 16777215 is 0xFFFFFF.
const char* requiredOnly = R"({"bgTopHex":2894894,"bgBottomHex":16777215,"paddingFraction":0.08,
    "cornerFraction":0.024,"shadowOpacity":0.3,"shadowSoftnessFraction":0.05,"shadowOffsetFraction":0.02,
    "outputAspect":"r16_9"})";

EditorSettings decode(const std::string& text)
{
    auto json = parseJson(text);
    return EditorSettings::fromJson(JsonObject(json));
}

std::string withKey(const std::string& key, const std::string& value)
{
    return test::withKey(requiredOnly, key, value);
}

} // namespace

TEST(EditorSettings, RequiredKeysAloneDecodeAndEncodeBack)
{
    auto settings = decode(requiredOnly);
    EXPECT_EQ(settings.bgTopHex, 0x2C2C2Eu);
    EXPECT_EQ(settings.outputAspect, OutputAspect::R16_9);
    EXPECT_EQ(settings, (EditorSettings{0x2C2C2E, 0xFFFFFF, 0.08, 0.024, 0.3, 0.05, 0.02, std::nullopt,
                                        std::nullopt, std::nullopt, std::nullopt, OutputAspect::R16_9}));
    auto json = toJson(settings);
    // One key for each required field: absent optional fields are left out, not written as null.
    EXPECT_EQ(json.size(), 8u);
    EXPECT_EQ(decode(writeJson(json, JsonStyle::Compact)), settings);
}

TEST(EditorSettings, DecodingFailuresAndLeniencies)
{
    EXPECT_THROW(decode(withKey("shadowOffsetFraction", "")), JsonDecodeError);
    EXPECT_THROW(decode(withKey("cursorStyle", R"("cross")")), JsonDecodeError);
    EXPECT_THROW(decode(withKey("bgType", R"("pattern")")), JsonDecodeError);
    EXPECT_THROW(decode(withKey("enterBezier", R"({"x1":0,"y1":0,"x2":1})")), JsonDecodeError);
    // A number is not accepted for a boolean.
    EXPECT_THROW(decode(withKey("motionBlur", "1")), JsonDecodeError);
    // A colour must be a whole number that fits 32 unsigned bits. 4294967296 is one too many,
    // while 4294967295 is accepted below.
    EXPECT_THROW(decode(withKey("bgTopHex", "-1")), JsonDecodeError);
    EXPECT_THROW(decode(withKey("bgTopHex", "4294967296")), JsonDecodeError);
    EXPECT_THROW(decode(withKey("bgTopHex", "1.5")), JsonDecodeError);

    // For an optional field, null reads as absent.
    EXPECT_FALSE(decode(withKey("bgType", "null")).bgType.has_value());
    EXPECT_EQ(decode(withKey("outputAspect", R"("r21_9")")).outputAspect, OutputAspect::Auto);
    EXPECT_EQ(decode(withKey("bgTopHex", "4294967295")).bgTopHex, 0xFFFFFFFFu);
    EXPECT_EQ(decode(withKey("extraKey", "[1,2]")), decode(requiredOnly));
}

TEST(EditorSettings, FullRecordWritesEveryKeyAndReadsBackEqual)
{
    auto settings = test::fullSettings();
    auto json = toJson(settings);
    // A new settings field changes this count and the one below, and needs a value in the full
    // sample.
    EXPECT_EQ(json.size(), 65u);
    EXPECT_EQ(decode(writeJson(json, JsonStyle::PrettySorted)), settings);

    settings.bgImagePath.reset();
    EXPECT_EQ(toJson(settings).size(), 64u);
    EXPECT_FALSE(toJson(settings).contains("bgImagePath"));
}

TEST(EditorSettings, OlderFieldsAreWrittenBesideNewerOnes)
{
    EditorSettings settings;
    settings.setCornerRadiusPx(48);
    settings.setInsetPx(10);
    settings.setShadowOffset(0.01, 0.03);
    // The setters keep the older fields in step: 48 / 2000 = 0.024 and 10 / 2000 = 0.005. The
    // single older shadow offset takes the vertical part, 0.03.
    EXPECT_DOUBLE_EQ(settings.cornerFraction, 0.024);
    EXPECT_DOUBLE_EQ(*settings.insetFraction, 0.005);
    EXPECT_DOUBLE_EQ(settings.shadowOffsetFraction, 0.03);

    auto older = decode(requiredOnly);
    // Without a pixel value, the radius comes from the older fraction: 0.024 * 2000 = 48.
    EXPECT_DOUBLE_EQ(older.resolvedCornerRadiusPx(), 48);
    EXPECT_DOUBLE_EQ(older.resolvedInsetPx(), 0);
    EXPECT_DOUBLE_EQ(older.resolvedShadowOffsetY(), 0.02);
    EXPECT_DOUBLE_EQ(older.resolvedShadowOffsetX(), 0);
    older.insetFraction = 0.01;
    EXPECT_DOUBLE_EQ(older.resolvedInsetPx(), 20);
    // Once present, the pixel value wins over the fraction, which would still give 48.
    older.cornerRadiusPx = 12;
    EXPECT_DOUBLE_EQ(older.resolvedCornerRadiusPx(), 12);
}

TEST(EditorSettings, EqualityComparesEveryFieldByValue)
{
    auto a = test::fullSettings();
    auto b = a;
    EXPECT_EQ(a, b);
    b.frameColorAlpha = 0.5;
    EXPECT_NE(a, b);
    b = a;
    b.bgAngle = -0.0;
    a.bgAngle = 0.0;
    EXPECT_EQ(a, b);
    // NaN differs from itself, so two records holding it are unequal even when all else matches.
    a.bgAngle = b.bgAngle = std::nan("");
    EXPECT_NE(a, b);
}

TEST(EditorSettings, NonFiniteNumbersFailToEncode)
{
    auto settings = test::fullSettings();
    settings.cursorSize = INFINITY;
    EXPECT_THROW(writeJson(toJson(settings), JsonStyle::PrettySorted), JsonEncodeError);
}

TEST(PackedColor, PacksRoundingHalvesAwayFromZero)
{
    EXPECT_EQ(packColor({1, 128 / 255.0, 0}), 0xFF8000u);
    // 0.5 * 255 = 127.5, which rounds up to 128 = 0x80.
    EXPECT_EQ(packColor({0.5, 0.5, 0.5}), 0x808080u);
    EXPECT_EQ(packColor({0.498, 0, 1}), 0x7F00FFu);
    // Channels are clamped first: 1.3 gives 255 and -0.2 gives 0. NaN also becomes 0.
    EXPECT_EQ(packColor({1.3, -0.2, std::nan("")}), 0xFF0000u);
    EXPECT_EQ(unpackColor(0x2C2C2E), (SrgbColor{44 / 255.0, 44 / 255.0, 46 / 255.0}));
    // The top byte, 0xFF here, is ignored; the remaining bytes are red 00, green FF and blue 80.
    EXPECT_EQ(unpackColor(0xFF00FF80), (SrgbColor{0, 1, 128 / 255.0}));
    for (std::uint32_t packed : {0x000000u, 0xFFFFFFu, 0x123456u, 0xFF8000u})
        EXPECT_EQ(packColor(unpackColor(packed)), packed);
}
