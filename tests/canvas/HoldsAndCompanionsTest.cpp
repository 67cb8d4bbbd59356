#include "TransportFixture.h"

#include <QCoreApplication>

namespace ostrel::test {
namespace {

using Holds = TransportFixture;

TEST_F(Holds, OffsetMapsToTheOverridesTable)
{
    struct Case {
        bool enterHold;
        CardAnimationType enterAnimation;
        double enterLen;
        double exitLen;
        double offset;
        std::optional<double> enter;
        std::optional<double> exit;
    };
    const Case cases[] = {
        {true, CardAnimationType::None, 1.0, 0, -0.5, {}, {}},       // no lead without an animation
        {true, CardAnimationType::Fade, 1.0, 0, -0.25, 0.75, {}},
        {false, CardAnimationType::Fade, 1.0, 2.0, 0.5, {}, 0.75},
        {true, CardAnimationType::Fade, 1.0, 0, -0.00005, {}, {}},   // counts as on the clips
        {true, CardAnimationType::Fade, 0.008, 0, -0.005, {}, {}},   // too short to drive the intro
    };
    for (const Case& c : cases) {
        editor.setEnterHold(c.enterHold);
        editor.setEnterAnimation(c.enterAnimation);
        editor.setEnterDuration(c.enterLen);
        editor.setExitHold(c.exitLen > 0);
        editor.setExitAnimation(c.exitLen > 0 ? CardAnimationType::Slide : CardAnimationType::None);
        editor.setExitDuration(std::max(c.exitLen, 0.1));
        transport.setHoldOffset(c.offset);
        EXPECT_EQ(editor.enterProgressOverride(), c.enter) << c.offset;
        EXPECT_EQ(editor.exitProgressOverride(), c.exit) << c.offset;
    }
}

TEST_F(Holds, ShorteningTheIntroPullsTheOffsetInLengtheningDoesNot)
{
    setEnterHold(2.0);
    transport.setHoldOffset(-1.5);
    editor.setEnterDuration(1.0);
    EXPECT_DOUBLE_EQ(transport.holdOffset(), -1.0);
    editor.setEnterDuration(3.0);
    EXPECT_DOUBLE_EQ(transport.holdOffset(), -1.0);
}

TEST_F(Holds, ZeroDurationCompletesAfterAFloorOfFiftyMilliseconds)
{
    int completions = 0;
    transport.runHold(0, 0, 1, -1, 0, [&] { ++completions; });
    EXPECT_EQ(completions, 0); // not on the first step
    EXPECT_DOUBLE_EQ(*editor.enterProgressOverride(), 0.0);
    clock.advance(0.05 + 0.016);
    EXPECT_EQ(completions, 1);
    EXPECT_DOUBLE_EQ(*editor.enterProgressOverride(), 1.0);
    EXPECT_DOUBLE_EQ(transport.holdOffset(), 0.0);
}

TEST_F(Holds, CancelledHalfwayKeepsTheOffsetAndNeverCompletes)
{
    setEnterHold(1.0);
    int completions = 0;
    transport.runHold(1.0, 0, 1, -1, 0, [&] { ++completions; });
    clock.advance(0.5);
    const double offset = transport.holdOffset();
    transport.cancelHold();
    EXPECT_NEAR(offset, -0.5, 0.02);
    EXPECT_DOUBLE_EQ(transport.holdOffset(), offset);
    EXPECT_NEAR(*editor.enterProgressOverride(), 1.0 + offset, 1e-9);
    clock.advance(1.0);
    EXPECT_EQ(completions, 0);
}

TEST_F(Holds, DwellSpanTable)
{
    setClips({clip(0, 10)});
    struct Case {
        double from;
        double runsFor;
    };
    for (const Case c : {Case{0.4, 0.6}, Case{1.0, 0.01}, Case{1.5, 0.01}}) {
        const Dwell dwell = addDwell(4.0, 1.0);
        transport.runDwell(dwell, c.from);
        EXPECT_TRUE(transport.dwellRuns());
        clock.advance(c.runsFor - 0.005);
        if (c.runsFor > 0.02) {
            EXPECT_TRUE(transport.dwellRuns()) << c.from;
        }
        clock.advance(0.02);
        EXPECT_FALSE(transport.dwellRuns()) << c.from;
        EXPECT_FALSE(transport.dwellPark()); // not playing: the park goes
    }
}

TEST_F(Holds, SeekWhilePausedKeepsATimelinePark)
{
    setClips({clip(0, 10)});
    const Dwell dwell = addDwell(4.0, 1.0);
    transport.setDwellPark(DwellPark{dwell.id, 0.2});
    transport.seek(4.0);
    ASSERT_TRUE(transport.dwellPark());
}

using Companions = TransportFixture;

TEST_F(Companions, PositionedByOffsetWithAFloorOfZero)
{
    FakePlayer camera{clock};
    transport.setCamera(&camera);
    editor.cameraOffset = 2.5;
    transport.syncCamera(1.0);
    EXPECT_DOUBLE_EQ(camera.seeks.back(), 0.0);
    transport.syncCamera(4.0);
    EXPECT_DOUBLE_EQ(camera.seeks.back(), 1.5);
}

TEST_F(Companions, FollowWithinTheirTolerancesTable)
{
    setClips({clip(0, 20)});
    FakePlayer camera{clock};
    FakePlayer audio{clock};
    AudioTrack track;
    track.path = "/nonexistent/mic.m4a";
    track.volume = 0.5;
    editor.setAudioTracks({track});
    transport.setCamera(&camera);
    transport.setTrackPlayers({TrackPlayer{track.id, &audio, 0.0}});
    transport.seek(5);
    transport.togglePlay();
    struct Case {
        double cameraAt;
        double audioAt;
        bool cameraSought;
        bool audioSought;
    };
    for (const Case c : {Case{4.95, 4.9, false, false}, Case{4.91, 4.87, true, true}}) {
        camera.clearLog();
        audio.clearLog();
        camera.setTime(c.cameraAt);
        audio.setTime(c.audioAt);
        main.report(5.0);
        EXPECT_EQ(!camera.seeks.empty(), c.cameraSought) << c.cameraAt;
        EXPECT_EQ(!audio.seeks.empty(), c.audioSought) << c.audioAt;
    }
    EXPECT_FLOAT_EQ(audio.volume(), 0.5f);
    track.muted = true;
    editor.setAudioTracks({track});
    main.report(5.03);
    EXPECT_TRUE(audio.isMuted());
    main.pause(); // a pause (a dwell) reaches the companions on the next tick
    main.report(5.03);
    EXPECT_FLOAT_EQ(camera.rate(), 0.0f);
    EXPECT_FLOAT_EQ(audio.rate(), 0.0f);
}

TEST_F(Companions, BeforeItsStartACompanionWaitsPausedAtZero)
{
    setClips({clip(0, 20)});
    FakePlayer audio{clock};
    AudioTrack track;
    editor.setAudioTracks({track});
    transport.setTrackPlayers({TrackPlayer{track.id, &audio, 3.0}});
    transport.togglePlay();
    audio.clearLog();
    for (double t = 0.03; t < 2.9; t += 0.03)
        main.report(t);
    EXPECT_FLOAT_EQ(audio.rate(), 0.0f);
    EXPECT_TRUE(audio.seeks.empty()); // never sought back again and again
    main.report(3.2);
    EXPECT_FLOAT_EQ(audio.rate(), 1.0f);
}

TEST_F(Companions, TheLastRequestedProfileWins)
{
    FakePlayer audio{clock};
    AudioTrack track;
    track.path = "/src.m4a";
    editor.setAudioTracks({track});
    transport.setTrackPlayers({TrackPlayer{track.id, &audio, 0}});
    std::vector<std::pair<AudioProfile, std::function<void(QString)>>> renders;
    std::vector<QString> opened;
    transport.setCompanionMedia(CompanionMedia{
        [&](QObject*, const QString&, AudioProfile profile, std::function<void(QString)> done) {
            renders.emplace_back(profile, std::move(done));
        },
        [&](QObject*, const QString& path, std::function<void(player::MediaItemPtr)> done) {
            opened.push_back(path);
            done(nullptr);
        }});
    track.profile = AudioProfile::Warm;
    editor.setAudioTracks({track});
    track.profile = AudioProfile::Cinematic;
    editor.setAudioTracks({track});
    track.volume = 0.3; // a volume change applies nothing
    editor.setAudioTracks({track});
    ASSERT_EQ(renders.size(), 2u);
    renders[1].second("/cinematic.m4a");
    renders[0].second("/warm.m4a");
    EXPECT_EQ(opened, std::vector<QString>{"/cinematic.m4a"});
}

TEST_F(Companions, HiddenTabParksAfterTwentySecondsAndRestores)
{
    setClips({clip(0, 20)});
    transport.setActive(false);
    clock.advance(10);
    transport.setActive(true);
    clock.advance(15);
    EXPECT_EQ(transport.parkedCount(), 0u);
    EXPECT_FALSE(transport.parkPending());

    transport.togglePlay();
    transport.setActive(false);
    EXPECT_FALSE(transport.isPlaying());
    EXPECT_TRUE(transport.parkPending());
    clock.advance(19.9);
    EXPECT_TRUE(transport.parkPending());
    clock.advance(0.2);
    EXPECT_FALSE(transport.parkPending());
}

} // namespace
} // namespace ostrel::test
