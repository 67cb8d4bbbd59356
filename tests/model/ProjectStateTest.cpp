/*
 * Checks the project file's coding in both directions against stored text and the filled samples.
 * Most cases start from a document with the required keys alone and change one key through
 * withKey, so a failure points at that key. Decoding fails as a whole with JsonDecodeError, yet
 * ignores unknown keys and keeps unknown words in the fields held as strings. encodeProjectFile
 * also supplies the format version, which encodeProjectState does not.
 */
#include "RecordSamples.h"
#include "StoredFixtures.h"

#include "model/ProjectState.h"
#include "model/Uuid.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ostrel;

namespace {

// Holds exactly the twelve top-level keys a project cannot do without; removing one makes decoding
// fail, as the cases for manualFocusY and settings show.
const char* requiredOnly = R"({"settings":{"bgTopHex":0,"bgBottomHex":0,"paddingFraction":0,"cornerFraction":0,
    "shadowOpacity":0,"shadowSoftnessFraction":0,"shadowOffsetFraction":0,"outputAspect":"auto"},
    "trimStart":0,"trimEnd":10,"autoZoomEnabled":true,"autoZoomLevel":1.8,"cursorVisible":true,"cursorSize":1,
    "cursorSmoothing":0.5,"clickHighlight":false,"manualZoom":1,"manualFocusX":0.5,"manualFocusY":0.5})";

// The value is JSON text, so a string needs its own quotes, and an empty value removes the key.
std::string withKey(const std::string& key, const std::string& value)
{
    return test::withKey(requiredOnly, key, value);
}

} // namespace

TEST(ProjectState, FullFileRoundTripsByteForByte)
{
    auto state = decodeProjectState(test::projectFixture);
    EXPECT_EQ(state, test::fullProjectState());
    EXPECT_EQ(encodeProjectState(state), test::projectFixture);
    // The filled sample has 73 top-level keys; one that stops being written, or a new one, changes
    // the count.
    EXPECT_EQ(toJson(state).size(), 73u);
}

TEST(ProjectState, RequiredKeysAloneDecodeWithEveryOptionalEmpty)
{
    auto state = decodeProjectState(requiredOnly);
    EXPECT_DOUBLE_EQ(state.trimEnd, 10);
    EXPECT_FALSE(state.formatVersion || state.clips || state.zoomSegments || state.cursorStyle
                 || state.audioTracks || state.shadowEnabled || state.playbackSpeed);
    // Empty optionals are left out, so only the twelve required keys come back.
    EXPECT_EQ(toJson(state).size(), 12u);
    EXPECT_EQ(decodeProjectState(encodeProjectState(state)), state);
}

TEST(ProjectState, DecodingFailsAsAWhole)
{
    // Each pair breaks one rule: an empty value removes a required key, cursorStyle takes known
    // words only, and formatVersion must be whole. An id in braces is refused although QUuid
    // itself can read that form. A zoom segment's curve with two numbers fails too.
    const std::pair<const char*, const char*> broken[] = {
        {"manualFocusY", ""},
        {"settings", ""},
        {"trimStart", R"("0")"},
        {"cursorStyle", R"("cross")"},
        {"formatVersion", "1.5"},
        {"clips", R"([{"id":"not-a-uuid","start":0,"end":1}])"},
        {"clips", R"([{"id":"{0C1A2B3C-4D5E-4F60-8172-839405A6B7C8}","start":0,"end":1}])"},
        {"clips", R"({"id":"0C1A2B3C-4D5E-4F60-8172-839405A6B7C8"})"},
        {"dwells", R"([{"id":"7C1A2B3C-4D5E-4F60-8172-839405A6B7C8","time":1}])"},
        {"audioTracks", R"([{"kind":"microphone","volume":1,"profile":"original"}])"},
        {"enterBezier", R"([0.1,"x"])"},
        {"zoomSegments", R"([{"id":"2C1A2B3C-4D5E-4F60-8172-839405A6B7C8","start":0,"end":1,"inBezier":[1,2]}])"},
    };
    for (auto [key, value] : broken)
        EXPECT_THROW(decodeProjectState(withKey(key, value)), JsonDecodeError) << key << " = " << value;

    for (const char* bad : {"", "{", "[]", "null", "{\"settings\":", "\xff\xfe"})
        EXPECT_THROW(decodeProjectState(bad), JsonDecodeError) << bad;
}

TEST(ProjectState, StringChoicesKeepUnknownValues)
{
    auto state = decodeProjectState(withKey("enterEasing", R"("wobble")"));
    // An unknown easing word is kept as it stands, unlike cursorStyle, where "cross" fails the
    // document.
    EXPECT_EQ(state.enterEasing, "wobble");
    auto track = decodeProjectState(withKey("audioTracks", R"([{"kind":"camera","volume":0.5,"muted":true,
        "profile":"radio"}])"));
    EXPECT_EQ(track.audioTracks, (std::vector<AudioTrackState>{{"camera", 0.5, true, "radio"}}));
}

TEST(ProjectState, NullsAndLowerCaseIdsRead)
{
    auto state = decodeProjectState(withKey("clips", R"([{"id":"0c1a2b3c-4d5e-4f60-8172-839405a6b7c8","start":0,
        "end":1,"speed":null}])"));
    ASSERT_EQ(state.clips->size(), 1u);
    EXPECT_FALSE(state.clips->front().speed.has_value());
    // Ids are read in either case and written in upper case.
    EXPECT_EQ(uuidText(state.clips->front().id), "0C1A2B3C-4D5E-4F60-8172-839405A6B7C8");
    EXPECT_FALSE(decodeProjectState(withKey("cropLeft", "null")).cropLeft.has_value());
}

TEST(ProjectState, FileCarriesFormatVersionOneAndNoNulls)
{
    auto state = test::fullProjectState();
    // With the version cleared, the 1 found in the bytes below can only come from
    // encodeProjectFile.
    state.formatVersion.reset();
    state.playbackSpeed.reset();
    state.cameraX.reset();
    state.cameraY.reset();
    state.clips->front().speed.reset();
    const auto bytes = encodeProjectFile(state);
    // The version goes into the file alone; the state passed in still has none.
    EXPECT_FALSE(state.formatVersion.has_value());
    EXPECT_NE(bytes.find("\"formatVersion\" : 1,"), std::string::npos);
    for (const char* absent : {"null", "playbackSpeed", "cameraX", "cameraY"})
        EXPECT_EQ(bytes.find(absent), std::string::npos) << absent;

    auto reread = decodeProjectState(bytes);
    EXPECT_EQ(reread.formatVersion, 1);
    // The version is the one difference between what was saved and what was read, so without it
    // the two must be equal.
    reread.formatVersion.reset();
    EXPECT_EQ(reread, state);
    EXPECT_EQ(encodeProjectFile(state), bytes);
}

TEST(ProjectState, NewerFormatOpensAndIgnoresUnknownKeys)
{
    auto text = nlohmann::json::parse(requiredOnly);
    text["formatVersion"] = 2;
    // An unknown key does not stop decoding, whatever it holds.
    text["somethingNew"] = {{"a", 1}};
    auto state = decodeProjectState(text.dump());
    EXPECT_TRUE(state.isNewerFormat());
    EXPECT_FALSE(decodeProjectState(withKey("formatVersion", "1")).isNewerFormat());
    EXPECT_FALSE(decodeProjectState(requiredOnly).isNewerFormat());
}

TEST(ProjectState, EqualityNoticesAnyNestedChange)
{
    const auto base = test::fullProjectState();
    auto changed = base;
    changed.settings.exitHold = true;
    EXPECT_NE(changed, base);
    changed = base;
    (*changed.clips)[1].speed = 1;
    EXPECT_NE(changed, base);
    changed = base;
    // Both clips are still there, so only their order makes the difference.
    std::swap((*changed.clips)[0], (*changed.clips)[1]);
    EXPECT_NE(changed, base);
    changed = base;
    changed.formatVersion.reset();
    EXPECT_NE(changed, base);
    changed = base;
    (*changed.dwells)[0].id = QUuid::createUuid();
    EXPECT_NE(changed, base);
}

TEST(ProjectState, NonFiniteNumberFailsToEncode)
{
    // JSON has no form for NaN or infinity, so one such number in a mask or in a curve's list
    // fails the whole encoding.
    auto state = test::fullProjectState();
    (*state.masks)[0].featherPx = std::nan("");
    EXPECT_THROW(encodeProjectFile(state), JsonEncodeError);
    // A fresh sample makes the infinity the only bad value, so the second failure cannot come from
    // the mask.
    state = test::fullProjectState();
    state.exitBezier->push_back(-INFINITY);
    EXPECT_THROW(encodeProjectState(state), JsonEncodeError);
}

TEST(ProjectState, SavedBytesStayStableForEdgeNumbers)
{
    // -0 reads back as the integer 0, so it must be written as 0 to keep
    // a second save identical; a number beyond double range can never be
    // written back and does not read.
    auto state = decodeProjectState(withKey("trimStart", "-0.0"));
    const auto bytes = encodeProjectState(state);
    // The newline right after the 0 fits because keys are sorted and trimStart is the last one, so
    // no comma follows.
    EXPECT_NE(bytes.find("\"trimStart\" : 0\n"), std::string::npos);
    EXPECT_EQ(encodeProjectState(decodeProjectState(bytes)), bytes);
    // The key is removed and the closing brace turned into a comma so that 1e400 can be appended
    // as text. Passing it to withKey would fail there, since that parses the value first.
    std::string huge = withKey("trimStart", "");
    huge.back() = ',';
    EXPECT_THROW(decodeProjectState(huge + R"("trimStart":1e400})"), JsonDecodeError);
}
