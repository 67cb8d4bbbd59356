/*
 * Checks how presets are decoded, encoded and given an image extension. Decoding takes the known
 * keys, drops a stored image path and throws JsonDecodeError when a required key is missing or a
 * value has the wrong type. Encoding never writes the image path but leaves the caller's preset as
 * it was. The older array form is decoded as a whole or not at all.
 */
#include "RecordSamples.h"
#include "StoredFixtures.h"

#include "model/Preset.h"
#include "model/Uuid.h"

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// Enough settings keys for a preset to decode; a test that needs a different document splices text
// into this one.
const char* settingsJson = R"({"bgTopHex":0,"bgBottomHex":0,"paddingFraction":0,"cornerFraction":0,
    "shadowOpacity":0,"shadowSoftnessFraction":0,"shadowOffsetFraction":0,"outputAspect":"auto"})";

// The extra text goes in behind the settings object, so it must start with a comma unless it is
// empty.
std::string presetWith(const std::string& extraKeys)
{
    return R"({"id":"8C1A2B3C-4D5E-4F60-8172-839405A6B7C8","name":"Look","settings":)" + std::string(settingsJson)
           + extraKeys + "}";
}

} // namespace

TEST(Preset, FullFileRoundTripsByteForByte)
{
    auto preset = decodePreset(test::presetFixture);
    EXPECT_EQ(preset, test::fullPreset());
    EXPECT_EQ(encodePreset(preset), test::presetFixture);
}

TEST(Preset, PlainPresetWritesThreeKeysAndNeverTheImagePath)
{
    Preset preset;
    preset.name = "Plain";
    preset.settings.bgImagePath = "/tmp/picture.png";
    const auto bytes = encodePreset(preset);
    auto json = nlohmann::json::parse(bytes);
    EXPECT_EQ(json.size(), 3u);
    EXPECT_FALSE(json["settings"].contains("bgImagePath"));
    // Encoding drops the path from the output only, and the preset in memory keeps it.
    EXPECT_EQ(preset.settings.bgImagePath, "/tmp/picture.png");
    EXPECT_EQ(json["id"], uuidText(preset.id));
    EXPECT_EQ(bytes.substr(0, 4), "{\n  ");
}

TEST(Preset, ExtraKeysAndImagePathsAreNotKept)
{
    auto preset = decodePreset(presetWith(R"(,"format":1,"colour":"blue","filePath":"/etc/passwd")"));
    EXPECT_EQ(preset.format, 1);
    EXPECT_FALSE(preset.filePath.has_value());

    std::string withPath = settingsJson;
    // Position 1 is just behind the opening brace, so the path becomes the first settings key and
    // needs its trailing comma.
    withPath.insert(1, R"("bgImagePath":"\/home\/someone\/.ssh\/id_rsa",)");
    auto foreign = decodePreset(R"({"id":"8C1A2B3C-4D5E-4F60-8172-839405A6B7C8","name":"Look","settings":)"
                                + withPath + "}");
    EXPECT_FALSE(foreign.settings.bgImagePath.has_value());
    const auto bytes = encodePreset(preset);
    EXPECT_EQ(bytes.find("colour"), std::string::npos);
    EXPECT_EQ(bytes.find("filePath"), std::string::npos);
}

TEST(Preset, RejectsDocumentsThatAreNotPresets)
{
    // The first two lack settings and id. The next four have both and fail on one optional key, so
    // a bad optional value is an error and not treated as absent.
    const std::string broken[] = {
        R"({"id":"8C1A2B3C-4D5E-4F60-8172-839405A6B7C8","name":"Look"})",
        R"({"name":"Look","settings":)" + std::string(settingsJson) + "}",
        presetWith(R"(,"format":"1")"),
        presetWith(R"(,"imageData":"not base64!")"),
        presetWith(R"(,"imageExt":7)"),
        presetWith(R"(,"app":false)"),
        "[]",
        "",
    };
    for (const auto& text : broken)
        EXPECT_THROW(decodePreset(text), JsonDecodeError) << text;
}

TEST(Preset, ImageExtensionIsKeptOnlyAsABareName)
{
    // Stored value and resulting extension. Null, empty text, separators and ".." give "png",
    // while a dot inside a name is allowed, as in "tar.gz".
    const std::pair<const char*, const char*> cases[] = {
        {R"("jpg")", "jpg"},       {R"("")", "png"},           {R"(null)", "png"},
        {R"("../../x")", "png"},   {R"("\/etc\/cron.d\/x")", "png"}, {R"("a\\b")", "png"},
        {R"("..")", "png"},        {R"("tar.gz")", "tar.gz"},
    };
    for (auto [stored, asset] : cases) {
        auto preset = decodePreset(presetWith(std::string(R"(,"imageData":"AAEC","imageExt":)") + stored));
        EXPECT_EQ(assetExtension(preset), asset) << stored;
        // The field may be empty after decoding, but if it holds something, that must be a bare
        // extension.
        if (preset.imageExt) {
            EXPECT_TRUE(isBareExtension(*preset.imageExt)) << stored;
        }
        // The base64 text AAEC stands for the bytes 0, 1, 2. The length is given because the first
        // byte would end a C string.
        EXPECT_EQ(preset.imageData, QByteArray("\0\1\2", 3));
    }
    Preset inMemory;
    // Set directly, so no decoding has checked it; assetExtension has to refuse it by itself.
    inMemory.imageExt = "../evil";
    EXPECT_EQ(assetExtension(inMemory), "png");
}

TEST(LegacyPreset, ArrayDecodesOrFailsAsAWhole)
{
    const std::string good = R"({"id":"8C1A2B3C-4D5E-4F60-8172-839405A6B7C8","name":"A","settings":)"
                             + std::string(settingsJson) + "}";
    auto presets = decodeLegacyPresets("[" + good + "," + good + "]");
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].name, "A");
    EXPECT_TRUE(decodeLegacyPresets("[]").empty());
    // The second entry has no settings, and that fails the good first one with it.
    EXPECT_THROW(decodeLegacyPresets("[" + good + R"(,{"id":"8C1A2B3C-4D5E-4F60-8172-839405A6B7C8","name":"B"}])"),
                 JsonDecodeError);
    EXPECT_THROW(decodeLegacyPresets(good), JsonDecodeError);
}
