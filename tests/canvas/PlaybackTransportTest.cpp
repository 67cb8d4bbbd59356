#include "TransportFixture.h"

#include <cmath>

namespace ostrel::test {
namespace {

using Transport = TransportFixture;

TEST_F(Transport, SeekIntoAGapMovesToTheNearestEdgeButCompanionsToTheRequestedTime)
{
    setClips({clip(0, 2), clip(3, 5)});
    FakePlayer camera{clock};
    transport.companions().setCamera(&camera);
    editor.cameraOffset = 0.5;
    transport.seek(2.4);
    EXPECT_DOUBLE_EQ(transport.current(), 2.0);
    EXPECT_DOUBLE_EQ(main.seeks.back(), 2.0);
    EXPECT_DOUBLE_EQ(camera.seeks.back(), 1.9);
    EXPECT_FALSE(transport.isPlaying());
}

TEST_F(Transport, GapsAreJumpedWithTheNextClipsSpeedWhereThePictureWouldBe)
{
    setClips({clip(0, 2), clip(3, 5, 1.5)});
    transport.seek(1.9);
    transport.togglePlay();
    main.clearLog();
    main.report(2.01); // within 0.02 of the edge: no jump
    EXPECT_TRUE(main.seeks.empty());
    // The picture lands where it would be had it jumped at the edge: the
    // time it spent past the end, at the next clip's 1.5×.
    const double spent = 0.05 / main.rate();
    main.report(2.05);
    ASSERT_EQ(main.seeks.size(), 1u);
    EXPECT_NEAR(main.seeks[0], 3.0 + spent * 1.5, 1e-6);
    EXPECT_TRUE(transport.loopRestarting());
    main.report(2.06); // a tick while the seek is pending decides nothing
    EXPECT_EQ(main.seeks.size(), 1u);
    clock.flush();
    EXPECT_FALSE(transport.loopRestarting());
    EXPECT_FLOAT_EQ(main.rate(), 1.5f);
}

// A stop while a jump over a gap is on its way: its landing starts nothing.
TEST_F(Transport, AJumpLandingAfterAStopLeavesTheVideoStopped)
{
    setClips({clip(0, 2), clip(3, 5, 1.5)});
    transport.seek(1.9);
    transport.togglePlay();
    main.report(2.05);
    ASSERT_TRUE(transport.loopRestarting());
    transport.togglePlay();
    clock.flush();
    EXPECT_FALSE(transport.isPlaying());
    EXPECT_FLOAT_EQ(main.rate(), 0.0f);
}

TEST_F(Transport, AdjacentClipsChangeRateOnTheFirstTickInside)
{
    setClips({clip(0, 2), clip(2, 4, 2.0)});
    transport.togglePlay();
    main.report(2.0);
    EXPECT_FLOAT_EQ(main.rate(), 1.0f);
    main.report(2.03);
    EXPECT_FLOAT_EQ(main.rate(), 2.0f);
}

// A tick coming late (a busy main thread) finds the picture still at the
// old speed well inside the next clip: the picture goes where it would be
// had it changed speed at the join, where the sound did; a tick within
// the usual interval only changes the rate.
TEST_F(Transport, ALateTickAtAJoinPutsThePictureWhereItWouldBe)
{
    setClips({clip(0, 2), clip(2, 4, 2.0), clip(4, 6)});
    transport.togglePlay();
    main.clearLog();
    main.report(2.3); // 0.3 s at 1× past the join: 0.6 s at 2×
    ASSERT_EQ(main.seeks.size(), 1u);
    EXPECT_NEAR(main.seeks[0], 2.6, 1e-9);
    EXPECT_FLOAT_EQ(main.rate(), 2.0f);
    clock.flush();
    EXPECT_FALSE(transport.loopRestarting());
    main.clearLog();
    main.report(4.06); // 0.03 s at 2× past the join: 0.03 s from where it would be, within the bar
    EXPECT_TRUE(main.seeks.empty());
    EXPECT_FLOAT_EQ(main.rate(), 1.0f);
}

TEST_F(Transport, ASpeedOfZeroFromAFilePlaysAtTheFloor)
{
    setClips({clip(0, 4, 0.0)});
    transport.togglePlay();
    EXPECT_TRUE(transport.isPlaying());
    EXPECT_FLOAT_EQ(main.rate(), 0.01f);
    main.report(0.5);
    EXPECT_FLOAT_EQ(main.rate(), 0.01f);
}

TEST_F(Transport, StartNearTheEndStartsOverTable)
{
    struct Case {
        double current;
        double expectedStart;
    };
    for (const Case c : {Case{9.99, 1.0}, Case{9.97, 9.97}, Case{0.5, 1.0}}) {
        setClips({clip(1, 10)});
        transport.setCurrent(c.current);
        transport.togglePlay();
        EXPECT_NEAR(transport.current(), c.expectedStart, 1e-9) << c.current;
        EXPECT_FLOAT_EQ(main.rate(), 1.0f);
        transport.togglePlay();
    }
}

TEST_F(Transport, EnterHoldRunsBeforeTheFirstClipAndTicksKeepTheVideoStill)
{
    setClips({clip(0, 10)});
    setEnterHold(1.5);
    transport.togglePlay();
    EXPECT_TRUE(transport.isPlaying());
    EXPECT_TRUE(transport.holdRuns());
    EXPECT_DOUBLE_EQ(transport.holdOffset(), -1.5);
    EXPECT_DOUBLE_EQ(*editor.enterProgressOverride(), 0.0);
    EXPECT_FLOAT_EQ(main.rate(), 0.0f);
    ASSERT_FALSE(main.prerolls.empty());

    clock.advance(0.75);
    main.report(0.0); // a jump report during the hold
    EXPECT_FLOAT_EQ(main.rate(), 0.0f);
    EXPECT_NEAR(*editor.enterProgressOverride(), 0.5, 0.02);
    EXPECT_NEAR(transport.holdOffset(), -0.75, 0.03);

    clock.advance(0.8);
    EXPECT_FALSE(transport.holdRuns());
    EXPECT_TRUE(transport.hasHoldTask()); // kept until the next hold or seek
    EXPECT_FALSE(editor.enterProgressOverride().has_value());
    EXPECT_DOUBLE_EQ(transport.holdOffset(), 0.0);
    EXPECT_FLOAT_EQ(main.rate(), 1.0f);
}

TEST_F(Transport, EnterHoldOnlyFromTheStartOrTheLead)
{
    setClips({clip(0, 10)});
    setEnterHold(1.5);
    transport.setCurrent(5);
    transport.togglePlay();
    EXPECT_FALSE(transport.holdRuns());
    EXPECT_FLOAT_EQ(main.rate(), 1.0f);
    transport.togglePlay();
    transport.setHoldOffset(-0.5); // the timeline parked the playhead in the lead
    transport.togglePlay();
    EXPECT_TRUE(transport.holdRuns());
    EXPECT_DOUBLE_EQ(transport.holdOffset(), -1.5);
}

TEST_F(Transport, DwellCaughtWithinItsWindowAndOnlyOncePerPass)
{
    setClips({clip(0, 10)});
    const Dwell dwell = addDwell(4.0, 1.0);
    transport.seek(3.9);
    transport.togglePlay();
    main.clearLog();
    main.report(4.1);
    EXPECT_TRUE(transport.dwellRuns());
    EXPECT_DOUBLE_EQ(main.seeks.back(), 4.0);
    EXPECT_FLOAT_EQ(main.rate(), 0.0f);
    ASSERT_TRUE(transport.dwellPark());
    EXPECT_EQ(transport.dwellPark()->id, dwell.id);
    // The pause began when the picture passed 4.0, 0.1 s before the tick.
    EXPECT_NEAR(transport.dwellPark()->seconds, 0.1, 1e-9);
    clock.advance(0.5);
    EXPECT_NEAR(transport.dwellPark()->seconds, 0.6, 0.02);
    clock.advance(0.38);
    EXPECT_TRUE(transport.dwellRuns());
    clock.advance(0.04);
    EXPECT_FALSE(transport.dwellRuns());
    EXPECT_DOUBLE_EQ(transport.dwellPark()->seconds, 1.0);
    EXPECT_FLOAT_EQ(main.rate(), 1.0f);
    main.report(4.02);
    EXPECT_TRUE(transport.dwellPark()); // still at the dwell's end
    main.report(4.1);
    EXPECT_FALSE(transport.dwellPark());
    EXPECT_FALSE(transport.dwellRuns()); // passed in this pass
}

TEST_F(Transport, DwellMissedWhenTheFirstTickIsTooLate)
{
    setClips({clip(0, 10)});
    addDwell(4.0, 1.0);
    transport.seek(3.9);
    transport.togglePlay();
    main.report(4.36);
    EXPECT_FALSE(transport.dwellRuns());
}

TEST_F(Transport, PausingInADwellThenPlayingReplaysIt)
{
    setClips({clip(0, 10)});
    addDwell(4.0, 1.0);
    transport.seek(3.9);
    transport.togglePlay();
    main.report(4.1);
    clock.advance(0.3);
    transport.togglePlay();
    EXPECT_FALSE(transport.dwellPark());
    EXPECT_FLOAT_EQ(main.rate(), 0.0f);
    transport.togglePlay();
    main.report(4.0);
    EXPECT_TRUE(transport.dwellRuns());
}

TEST_F(Transport, ParkedPlayheadResumesTheDwell)
{
    setClips({clip(0, 10)});
    const Dwell dwell = addDwell(4.0, 1.0);
    transport.setCurrent(4.0);
    transport.setDwellPark(DwellPark{dwell.id, 0.3});
    transport.togglePlay();
    EXPECT_TRUE(transport.dwellRuns());
    clock.advance(0.65);
    EXPECT_TRUE(transport.dwellRuns());
    clock.advance(0.1);
    EXPECT_FALSE(transport.dwellRuns());
    EXPECT_FLOAT_EQ(main.rate(), 1.0f);
}

TEST_F(Transport, PassedDwellsRebuiltAtEveryStart)
{
    setClips({clip(0, 10)});
    addDwell(4.0, 1.0);
    transport.seek(4.5);
    transport.togglePlay();
    EXPECT_EQ(transport.passedDwellIDs().size(), 1u);
    transport.togglePlay();
    transport.seek(3.0);
    transport.togglePlay();
    EXPECT_TRUE(transport.passedDwellIDs().isEmpty());
}

TEST_F(Transport, EndOfTrimTable)
{
    struct Case {
        bool loop;
        double exitHold;
        bool playingAfter;
    };
    for (const Case c : {Case{false, 0, false}, Case{true, 0, true}, Case{false, 1.0, false}, Case{true, 1.0, true}}) {
        SCOPED_TRACE(testing::Message() << "loop " << c.loop << " exit hold " << c.exitHold);
        EditorModel model;
        FakePlayer player{clock};
        PlaybackTransport t{model, player, clock};
        t.installObserver();
        model.setClips({clip(1, 5)});
        if (c.exitHold > 0) {
            model.setExitHold(true);
            model.setExitAnimation(CardAnimationType::Scale);
            model.setExitDuration(c.exitHold);
        }
        t.setLoopPlayback(c.loop);
        t.seek(4.9);
        t.togglePlay();
        player.report(5.01);
        if (c.exitHold > 0) {
            EXPECT_TRUE(t.exitHolding());
            EXPECT_FLOAT_EQ(player.rate(), 0.0f);
            player.report(5.0); // ticks during the outro change nothing
            clock.advance(c.exitHold + 0.05);
        }
        clock.flush();
        EXPECT_EQ(t.isPlaying(), c.playingAfter);
        if (c.loop) {
            EXPECT_DOUBLE_EQ(t.current(), 1.0);
            EXPECT_DOUBLE_EQ(player.seeks.back(), 1.0);
            EXPECT_FLOAT_EQ(player.rate(), 1.0f);
        } else if (c.exitHold > 0) {
            EXPECT_DOUBLE_EQ(t.holdOffset(), c.exitHold);
            EXPECT_DOUBLE_EQ(*model.exitProgressOverride(), 0.0);
        } else {
            EXPECT_DOUBLE_EQ(t.current(), 5.0);
        }
    }
}

TEST_F(Transport, LoopForgetsPassedDwellsAndRunsTheIntroAgain)
{
    setClips({clip(0, 5)});
    addDwell(2.0, 0.5);
    setEnterHold(0.5);
    transport.setLoopPlayback(true);
    transport.seek(4.0);
    transport.togglePlay();
    EXPECT_EQ(transport.passedDwellIDs().size(), 1u);
    main.report(5.0);
    EXPECT_TRUE(transport.passedDwellIDs().isEmpty());
    EXPECT_DOUBLE_EQ(transport.holdOffset(), -0.5);
    clock.flush();
    EXPECT_TRUE(transport.holdRuns());
    clock.advance(0.6);
    EXPECT_FLOAT_EQ(main.rate(), 1.0f);
}

} // namespace
} // namespace ostrel::test
