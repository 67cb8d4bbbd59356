/*
 * Checks how clips, dwells and audio track states compare, hash and pass through JSON. Most round
 * trips run a record through toJson and writeJson, then back through the decode helper, and
 * compare the result with the original by value.
 */
#include "model/AudioProfile.h"
#include "model/AudioTrackState.h"
#include "model/Clip.h"
#include "model/Dwell.h"

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

template <class Record>
Record decode(const std::string& text)
{
    auto json = parseJson(text);
    return Record::fromJson(JsonObject(json));
}

} // namespace

TEST(Clip, SpeedIsWrittenOnlyWhenPresent)
{
    Clip clip{.start = 1, .end = 2};
    auto json = toJson(clip);
    EXPECT_FALSE(json.contains("speed"));
    EXPECT_EQ(decode<Clip>(writeJson(json, JsonStyle::Compact)), clip);

    // An absent speed and an explicit speed of 1 are different records, and JSON must keep them
    // apart.
    Clip normal = clip;
    normal.speed = 1;
    EXPECT_NE(normal, clip);
    EXPECT_EQ(decode<Clip>(writeJson(toJson(normal), JsonStyle::Compact)), normal);
}

TEST(ClipsAndDwells, IdentityAndOrderMatter)
{
    Dwell a{.time = 3, .duration = 1};
    // The copy shares the id of a, so the new id below is the only difference.
    Dwell b = a;
    b.id = QUuid::createUuid();
    EXPECT_NE(a, b);

    Clip first{.start = 0, .end = 1};
    Clip second{.start = 1, .end = 2};
    EXPECT_NE((std::vector{first, second}), (std::vector{second, first}));
    EXPECT_EQ(decode<Dwell>(writeJson(toJson(a), JsonStyle::Compact)), a);
}

TEST(AudioTrackState, AllFourKeysRequiredAndStringsKept)
{
    AudioTrackState state{"device", 0.5, true, "cinematic"};
    EXPECT_EQ(writeJson(toJson(state), JsonStyle::PrettySorted),
              "{\n  \"kind\" : \"device\",\n  \"muted\" : true,\n  \"profile\" : \"cinematic\",\n  \"volume\" : 0.5\n}");
    // The first text lacks "muted"; the second gives the volume as a string, which is not
    // converted.
    EXPECT_THROW(decode<AudioTrackState>(R"({"kind":"device","volume":0.5,"profile":"warm"})"), JsonDecodeError);
    EXPECT_THROW(decode<AudioTrackState>(R"({"kind":"device","volume":"1","muted":true,"profile":"warm"})"),
                 JsonDecodeError);
    AudioTrackState other = state;
    other.profile = "warm";
    EXPECT_NE(state, other);

    EXPECT_EQ(fromString<AudioTrackKind>(state.kind), AudioTrackKind::Device);
    EXPECT_EQ(fromString<AudioProfile>(state.profile), AudioProfile::Cinematic);
    EXPECT_FALSE(fromString<AudioProfile>("radio").has_value());
    EXPECT_EQ(toString(AudioProfile::Original), "original");
}

TEST(ClipsAndDwells, HashCoversEveryFieldAndIgnoresTheSignOfZero)
{
    Clip clip{.start = 0.0, .end = 4};
    Clip negative = clip;
    // 0.0 == -0.0, so the two clips are equal and must hash alike, although their bits differ.
    negative.start = -0.0;
    EXPECT_EQ(std::hash<Clip>{}(clip), std::hash<Clip>{}(negative));
    Clip withSpeed = clip;
    withSpeed.speed = 1;
    EXPECT_NE(std::hash<Clip>{}(clip), std::hash<Clip>{}(withSpeed));
    Dwell dwell{.time = 1, .duration = 2};
    // Same id and the same two numbers in exchanged places: a hash that merely summed the fields
    // would not tell them apart.
    Dwell swapped{.id = dwell.id, .time = 2, .duration = 1};
    EXPECT_NE(std::hash<Dwell>{}(dwell), std::hash<Dwell>{}(swapped));
}
