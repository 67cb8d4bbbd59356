/*
 * Drives a playback transport by hand, with a test clock and fake players, to pin down how holds,
 * dwells and companion players follow the edit. The hold and dwell tests set up the editor, move
 * the clock and read back offsets, progress overrides and run flags. The companion tests attach a
 * camera or audio player, feed picture times in through main.report and look at the seeks and
 * programs the players logged, clearing that log first where only later calls count. The closing
 * table calls companionProgram directly, without a transport.
 */
#include "TransportFixture.h"

#include "canvas/CompanionProgram.h"

#include <QCoreApplication>

namespace ostrel::test {
namespace {

using Holds = TransportFixture;

TEST_F(Holds, OffsetMapsToTheOverridesTable)
{
    // An exitLen of 0 stands for no exit hold. An empty expected value means the override must be
    // absent, which is not the same as a progress of 0.
    struct Case {
        bool enterHold;
        CardAnimationType enterAnimation;
        double enterLen;
        double exitLen;
        double offset;
        std::optional<double> enter;
        std::optional<double> exit;
    };
    // A negative offset lies in the intro, a positive one in the outro. Intro progress is 1 +
    // offset / enterLen, so -0.25 of 1.0 gives 0.75; outro progress is 1 - offset / exitLen, so
    // 0.5 of 2.0 gives 0.75 as well.
    const Case cases[] = {
        {true, CardAnimationType::None, 1.0, 0, -0.5, {}, {}},       // no lead without an animation
        {true, CardAnimationType::Fade, 1.0, 0, -0.25, 0.75, {}},
        {false, CardAnimationType::Fade, 1.0, 2.0, 0.5, {}, 0.75},
        {true, CardAnimationType::Fade, 1.0, 0, -0.00005, {}, {}},   // counts as on the clips
        {true, CardAnimationType::Fade, 0.008, 0, -0.005, {}, {}},   // too short to drive the intro
    };
    for (const Case& c : cases) {
        // The rows share one editor, so each rewrites both holds. The offset goes in last, because
        // changing the intro's duration can itself move an offset left over from the row before.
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
    // The offset cannot reach further back than the intro is long, so -1.5 is cut to -1.0 here.
    // The cut is final: the longer intro below does not bring -1.5 back.
    editor.setEnterDuration(1.0);
    EXPECT_DOUBLE_EQ(transport.holdOffset(), -1.0);
    editor.setEnterDuration(3.0);
    EXPECT_DOUBLE_EQ(transport.holdOffset(), -1.0);
}

TEST_F(Holds, ZeroDurationCompletesAfterAFloorOfFiftyMilliseconds)
{
    int completions = 0;
    // The arguments are the duration, the progress from 0 to 1, the offset from -1 to 0, and the
    // completion callback. Even with no duration the callback must not run inside this call.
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
    // Read before the cancel, so that the exact comparison below shows the cancel itself moves
    // nothing.
    const double offset = transport.holdOffset();
    transport.cancelHold();
    EXPECT_NEAR(offset, -0.5, 0.02);
    EXPECT_DOUBLE_EQ(transport.holdOffset(), offset);
    EXPECT_NEAR(*editor.enterProgressOverride(), 1.0 + offset, 1e-9);
    // Goes well past the moment the 1 s hold would have ended, so a completion still scheduled
    // would show up.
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
    // A dwell of 1.0 entered at 0.4 has 0.6 left. Entered at its end or beyond it, nothing is
    // left, and the run still lasts a short 0.01 instead of a zero or negative time.
    for (const Case c : {Case{0.4, 0.6}, Case{1.0, 0.01}, Case{1.5, 0.01}}) {
        const Dwell dwell = addDwell(4.0, 1.0);
        transport.runDwell(dwell, c.from);
        EXPECT_TRUE(transport.dwellRuns());
        clock.advance(c.runsFor - 0.005);
        // The rows of 0.01 are too short to be caught reliably in mid-run, so only their end is
        // checked.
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
    // The seek goes to the dwell's own time, where the park still describes the playhead.
    transport.seek(4.0);
    ASSERT_TRUE(transport.dwellPark());
}

class Companions : public TransportFixture {
protected:
    // The player of the recording's one audio track, which starts `offset`
    // after the screen movie.
    FakePlayer& soleTrack(double offset)
    {
        AudioTrack track;
        editor.setAudioTracks({track});
        // The player is tied to the editor's track by id, so both must come from the same
        // AudioTrack value.
        transport.companions().setTrackPlayers({TrackPlayer{track.id, &trackPlayer, offset}});
        return trackPlayer;
    }

    FakePlayer trackPlayer{clock};
};

TEST_F(Companions, PositionedByOffsetWithAFloorOfZero)
{
    FakePlayer camera{clock};
    transport.companions().setCamera(&camera);
    // A companion's time is the screen time less its offset: 1.0 - 2.5 is negative and becomes 0,
    // while 4.0 - 2.5 gives 1.5.
    editor.cameraOffset = 2.5;
    transport.syncCompanions(1.0);
    EXPECT_DOUBLE_EQ(camera.seeks.back(), 0.0);
    transport.syncCompanions(4.0);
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
    transport.companions().setCamera(&camera);
    transport.companions().setTrackPlayers({TrackPlayer{track.id, &audio, 0.0}});
    transport.seek(5);
    transport.togglePlay();
    struct Case {
        double cameraAt;
        double audioAt;
        bool cameraSought;
        bool audioSought;
    };
    // With the picture at 5.0, the camera may be 0.05 off but not 0.09, and the track 0.1 off but
    // not 0.13. The track's tolerance is the wider one.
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
    // The local track is only a copy, so the change has to be handed to the editor again; the mute
    // is checked after the next tick.
    track.muted = true;
    editor.setAudioTracks({track});
    main.report(5.03);
    EXPECT_TRUE(audio.isMuted());
    // The picture holding still reaches the camera on the next tick; the
    // track plays its own sound of the edit, which holds the edit's pauses.
    audio.clearLog();
    // Stops the picture's player behind the transport's back, so the transport still counts as
    // playing.
    main.pause();
    main.report(5.03);
    EXPECT_FLOAT_EQ(camera.rate(), 0.0f);
    EXPECT_TRUE(audio.playsProgram());
    EXPECT_TRUE(audio.seeks.empty());
    EXPECT_TRUE(audio.programs.empty());
}

TEST_F(Companions, BeforeItsStartTheCameraWaitsAtZeroAndATrackPlaysSilence)
{
    setClips({clip(0, 20)});
    FakePlayer camera{clock};
    FakePlayer audio{clock};
    AudioTrack track;
    editor.setAudioTracks({track});
    editor.cameraOffset = 3.0;
    transport.companions().setCamera(&camera);
    transport.companions().setTrackPlayers({TrackPlayer{track.id, &audio, 3.0}});
    transport.togglePlay();
    // The track's sound begins with the 3 s before its own start.
    ASSERT_EQ(audio.programs.size(), 1u);
    // A step reads as wait, start, end and rate, with start and end in the track's own time. The
    // clip ends at 20, which is 17 for a track that starts 3 s late.
    EXPECT_EQ(audio.programs[0].steps, (std::vector<player::ProgramStep>{{3.0, 0.0, 17.0, 1.0}}));
    camera.clearLog();
    audio.clearLog();
    for (double t = 0.03; t < 2.9; t += 0.03)
        main.report(t);
    EXPECT_FLOAT_EQ(camera.rate(), 0.0f);
    EXPECT_TRUE(camera.seeks.empty()); // never sought back again and again
    EXPECT_TRUE(audio.seeks.empty());
    EXPECT_TRUE(audio.programs.empty());
    // Matches the picture at 3.2 less the offset of 3.0, so the tick finds no drift to correct.
    audio.setTime(0.2);
    main.report(3.2);
    EXPECT_FLOAT_EQ(camera.rate(), 1.0f);
    EXPECT_TRUE(audio.seeks.empty());
}

TEST_F(Companions, TheLastRequestedProfileWins)
{
    FakePlayer audio{clock};
    AudioTrack track;
    track.path = "/src.m4a";
    editor.setAudioTracks({track});
    transport.companions().setTrackPlayers({TrackPlayer{track.id, &audio, 0}});
    std::vector<std::pair<AudioProfile, std::function<void(QString)>>> renders;
    std::vector<QString> opened;
    transport.companions().setCompanionMedia(CompanionMedia{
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
    // The newer render finishes first. The older one, arriving late, must not replace it, so its
    // file is never opened.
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
    // Brings the time since hiding to 25 s, past the limit of twenty, so a park not called off by
    // the return would have happened.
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


// A track is handed the edit's sound once, at the start: across a 1×→2×
// join, a jump over a gap and a pause it is neither sought nor restarted,
// while its time follows that sound and the picture follows the ticks.
TEST_F(Companions, ATrackPlaysTheWholeEditFromOneStart)
{
    setClips({clip(0, 2), clip(2, 4, 2.0), clip(5, 7)});
    addDwell(6.0, 0.5);
    FakePlayer& audio = soleTrack(0);
    transport.togglePlay();
    ASSERT_EQ(audio.programs.size(), 1u);
    // A copy, because clearing the log below empties the list it comes from, and the loop still
    // needs the program.
    const player::PlaybackProgram program = audio.programs[0];
    // The pause at 6.0 splits the last clip in two, and its 0.5 s becomes the wait of the second
    // piece. The gap from 4 to 5 adds no wait.
    EXPECT_EQ(program.steps, (std::vector<player::ProgramStep>{
                                 {0, 0, 2, 1}, {0, 2, 4, 2}, {0, 5, 6, 1}, {0.5, 6, 7, 1}}));
    audio.clearLog();
    const double started = clock.now();
    // The edit lasts 2 + 1 + 2 + 0.5 = 5.5 s; the limit of 20 only keeps a transport that never
    // stops from hanging the test.
    while (transport.isPlaying() && clock.now() - started < 20) {
        clock.advance(0.03);
        audio.setTime(player::programTime(program, clock.now() - started));
        // The picture moves by its own current rate, so it stands still while the dwell holds it
        // at 0.
        main.report(main.currentTimeSeconds() + 0.03 * main.rate());
    }
    EXPECT_FALSE(transport.isPlaying());
    EXPECT_DOUBLE_EQ(transport.current(), 7.0);
    EXPECT_TRUE(audio.seeks.size() <= 1 && audio.programs.empty()) << "sought " << audio.seeks.size() << " times, first to " << (audio.seeks.empty() ? -1 : audio.seeks[0]) << " at " << transport.current();
    EXPECT_FLOAT_EQ(audio.rate(), 0.0f);
}

TEST_F(Companions, TheSoundWaitsOutAnIntroAndTheRestOfAResumedPause)
{
    setClips({clip(1, 8)});
    FakePlayer& audio = soleTrack(0.5);
    setEnterHold(1.5);
    transport.togglePlay();
    ASSERT_EQ(audio.programs.size(), 1u);
    // The intro's 1.5 s is the wait, and the clip from 1 to 8 becomes 0.5 to 7.5 in the track's
    // time.
    EXPECT_EQ(audio.programs[0].steps, (std::vector<player::ProgramStep>{{1.5, 0.5, 7.5, 1}}));
    transport.togglePlay();

    editor.setEnterHold(false);
    const Dwell pause = addDwell(4.0, 1.0);
    transport.seek(4.0);
    transport.setDwellPark(DwellPark{pause.id, 0.25});
    audio.clearLog();
    transport.togglePlay();
    ASSERT_EQ(audio.programs.size(), 1u);
    // The pause was parked 0.25 into its 1.0, leaving 0.75 to wait; the sound then goes on from
    // 4.0 - 0.5 = 3.5.
    EXPECT_EQ(audio.programs[0].steps, (std::vector<player::ProgramStep>{{0.75, 3.5, 7.5, 1}}));
}

// The sound is the clock: a track ahead of the picture by more than its
// tolerance (a pause that ended late on a busy main thread) sends the
// picture where the sound is; one behind is sought to the picture.
TEST_F(Companions, APictureBehindTheSoundGoesWhereTheSoundIs)
{
    setClips({clip(0, 10)});
    FakePlayer& audio = soleTrack(0.5);
    transport.seek(5.0);
    transport.togglePlay();
    main.clearLog();
    audio.clearLog();
    audio.setTime(4.63); // the sound at 5.13
    main.report(5.0);
    EXPECT_TRUE(audio.seeks.empty());
    EXPECT_TRUE(audio.programs.empty());
    ASSERT_EQ(main.seeks.size(), 1u);
    EXPECT_NEAR(main.seeks[0], 5.13, 1e-9);
    // Lets the picture's seek land, so that the next tick is judged afresh.
    clock.flush();
    audio.setTime(4.37); // the sound 0.13 s behind
    main.report(5.0);
    EXPECT_EQ(audio.seeks, std::vector<double>{4.5});
    EXPECT_EQ(main.seeks.size(), 1u);
}

// A seek while playing and a loop's return to the trim start stop the
// sound; it starts again, from there, with the picture.
TEST_F(Companions, TheSoundStartsAgainWithThePictureAfterASeekOrALoop)
{
    setClips({clip(1, 4), clip(5, 8)});
    FakePlayer& audio = soleTrack(0);
    transport.setLoopPlayback(true);
    transport.togglePlay();
    audio.clearLog();
    transport.seek(6.0);
    EXPECT_FLOAT_EQ(audio.rate(), 0.0f);
    EXPECT_EQ(audio.seeks, std::vector<double>{6.0});
    // The sound is not restarted by the seek itself but by this first tick at the new place, and
    // its program covers only what is left, 6 to 8.
    main.report(6.0); // the picture landed
    ASSERT_EQ(audio.programs.size(), 1u);
    EXPECT_EQ(audio.programs[0].steps, (std::vector<player::ProgramStep>{{0, 6, 8, 1}}));

    audio.clearLog();
    main.report(8.05); // the end of the pass
    EXPECT_FLOAT_EQ(audio.rate(), 0.0f);
    EXPECT_EQ(audio.seeks, std::vector<double>{1.0});
    // Completes the seek back to the trim start. Only then is the new program handed over, and it
    // covers both clips again.
    clock.flush();
    ASSERT_EQ(audio.programs.size(), 1u);
    EXPECT_EQ(audio.programs[0].steps, (std::vector<player::ProgramStep>{{0, 1, 4, 1}, {0, 5, 8, 1}}));
}

TEST(CompanionProgram, PiecesOfTheEditTable)
{
    auto clipOf = [](double start, double end, std::optional<double> speed = {}) {
        return Clip{QUuid::createUuid(), start, end, speed};
    };
    auto pauseAt = [](double time, double duration) { return Dwell{QUuid::createUuid(), time, duration}; };
    const std::vector<Clip> clips{clipOf(0, 2), clipOf(3, 5, 0.5)};
    struct Case {
        const char* what;
        std::vector<Dwell> pauses;
        double from;
        double offset;
        double lead;
        std::vector<player::ProgramStep> steps;
    };
    // Waits are counted in playing time, not clip time. For the track starting at 4, that is the
    // lead of 0.2, 2 s for the first clip, and 2 s for 3 to 4 at half speed. A track that starts
    // after the edit's end waits through the full 2 + 4 s and gets an empty step.
    const std::vector<Case> cases{
        {"mid-clip, over a gap", {}, 1.5, 0, 0, {{0, 1.5, 2, 1}, {0, 3, 5, 0.5}}},
        {"a pause just behind the start is still ahead", {pauseAt(1.4, 0.3)}, 1.5, 0, 0, {{0.3, 1.5, 2, 1}, {0, 3, 5, 0.5}}},
        {"a track starting inside the second clip", {}, 0, 4, 0.2, {{0.2 + 2 + 2, 0, 1, 0.5}}},
        {"a track starting later than the edit", {}, 0, 9, 0, {{2 + 4, 0, 0, 1}}},
        {"past the last clip the time stands", {}, 6, 1, 0, {{0, 5, 5, 1}}},
    };
    for (const Case& c : cases) {
        // The speed comes from the caller's function, which here reads a clip without one as 1×.
        const CompanionEdit edit{clips, c.pauses, [](const Clip& clip) { return clip.speed.value_or(1); }};
        EXPECT_EQ(companionProgram(edit, c.from, c.offset, c.lead).steps, c.steps) << c.what;
    }
}

} // namespace
} // namespace ostrel::test
