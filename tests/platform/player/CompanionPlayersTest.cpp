/*
 * Tests how secondary players are kept in time with a main one, and how idle players give up their
 * media and get it back. In the follow tests, each time report from the main player is turned into
 * a companion's target time through its offset, and followMain then passes on the rate and seeks
 * if the drift is too large. The parking tests arm a delay, let the event loop run, and check
 * which items are taken and returned. Seeking and parking finish asynchronously, so the tests wait
 * for them before reading positions or frames.
 */
#include "PlayerFixtures.h"

#include "platform/media/player/CompanionFollow.h"
#include "platform/media/player/DecoderParking.h"
#include "platform/media/player/MediaPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ostrel::player {
namespace {

using test::frameNumber;
using test::openItem;
using test::waitUntil;

// Works on its own copy, so the caller's order survives the sort. With an even count it picks the
// upper of the two middle values, and an empty list gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

TEST(CompanionFollow, CompanionTimeStartsAtItsOffsetAndNeverGoesBelowZero)
{
    // The offset is subtracted and the result held at zero: 1.0 - 2.5 = -1.5 becomes 0, while 4.0
    // - 2.5 stays 1.5. A negative offset puts the companion ahead.
    EXPECT_EQ(companionSeconds(1.0, 2.5), 0.0);
    EXPECT_EQ(companionSeconds(4.0, 2.5), 1.5);
    EXPECT_EQ(companionSeconds(0.0, -1.5), 1.5);
    EXPECT_EQ(companionSeconds(2.5, 2.5), 0.0);
}

// The main movie muted, a muted camera and an audio track follow it through
// their offsets while playing, within 0.08 s (camera) and 0.12 s (track).
TEST(CompanionFollow, CameraAndTrackStayInStepWithTheMainPlayer)
{
    MediaPlayer main;
    MediaPlayer camera;
    MediaPlayer track;
    main.setMuted(true);
    camera.setMuted(true);
    track.setVolume(0.5f);
    main.replaceItem(openItem(test::codedVideoWithTone()));
    camera.replaceItem(openItem(test::codedVideo()));
    track.replaceItem(openItem(test::tone()));
    constexpr double cameraOffset = 0.5;
    constexpr double trackOffset = 0.2;
    ASSERT_TRUE(waitUntil([&] {
        return !main.isSeeking() && !camera.isSeeking() && !track.isSeeking();
    }));
    main.seek(0.6);
    // 0.6 s on the main player is 0.1 s for the camera and 0.4 s for the track, both clear of the
    // clamp at zero.
    camera.seek(companionSeconds(0.6, cameraOffset));
    track.seek(companionSeconds(0.6, trackOffset));
    ASSERT_TRUE(waitUntil([&] {
        return !main.isSeeking() && !camera.isSeeking() && !track.isSeeking();
    }));

    std::vector<double> cameraDrift;
    std::vector<double> trackDrift;
    int ticks = 0;
    QObject::connect(&main, &MediaPlayer::timeReported, [&](double seconds) {
        if (main.rate() == 0)
            return;
        const double cameraTarget = companionSeconds(seconds, cameraOffset);
        const double trackTarget = companionSeconds(seconds, trackOffset);
        // The first three playing ticks steer the companions but are not measured, leaving
        // start-up out of the median. Waiting for more than 20 ticks gives at least 18 samples.
        if (++ticks > 3) {
            // Drift is read before followMain corrects it; read afterwards, it would hide the
            // error built up since the last tick.
            cameraDrift.push_back(std::abs(camera.currentTimeSeconds() - cameraTarget));
            trackDrift.push_back(std::abs(track.currentTimeSeconds() - trackTarget));
        }
        followMain(camera, main.rate(), cameraTarget, cameraToleranceSeconds);
        followMain(track, main.rate(), trackTarget, audioTrackToleranceSeconds);
    });
    main.play();
    camera.play();
    track.play();
    ASSERT_TRUE(waitUntil([&] { return ticks > 20; }));
    // Mostly inside the limits. Single ticks may stray on a busy machine (the
    // audio server stalls now and then); those are sought back on the next tick.
    EXPECT_LT(median(cameraDrift), cameraToleranceSeconds);
    EXPECT_LT(median(trackDrift), audioTrackToleranceSeconds);
    // The camera shows the frame of its own time.
    main.pause();
    // The tick handler returns early at rate 0, so the pause and the held time must be handed to
    // the companions here.
    followMain(camera, main.rate(), companionSeconds(main.currentTimeSeconds(), cameraOffset),
               cameraToleranceSeconds);
    followMain(track, main.rate(), companionSeconds(main.currentTimeSeconds(), trackOffset),
               audioTrackToleranceSeconds);
    ASSERT_TRUE(waitUntil([&] { return !camera.isSeeking() && !track.isSeeking(); }));
    EXPECT_EQ(camera.rate(), 0.0f);
    EXPECT_EQ(track.rate(), 0.0f);
    // A decoder that fell behind the clock (a busy machine) catches up with
    // the held time.
    EXPECT_TRUE(waitUntil([&] {
        return std::abs(frameNumber(camera.currentFrame()) -
                        std::floor(camera.currentTimeSeconds() * test::codedFrameRate)) <= 1;
    })) << "frame " << frameNumber(camera.currentFrame()) << " shown at " << camera.currentTimeSeconds() << " s";
}

// A companion that drifted beyond its tolerance is sought back exactly; one
// within it is left alone.
TEST(CompanionFollow, SeeksOnlyBeyondTheTolerance)
{
    MediaPlayer camera;
    camera.replaceItem(openItem(test::codedVideo()));
    ASSERT_TRUE(waitUntil([&] { return !camera.isSeeking(); }));
    struct Case {
        double at;
        double target;
        bool seeks;
    };
    // Against the 0.08 s limit, drifts of 0.05 and 0.07 are left alone and 0.09 seeks. The last
    // case has its target behind the player, so the size of the drift counts, not its sign.
    for (const Case& c : {Case{1.0, 1.05, false}, Case{1.0, 1.09, true}, Case{2.0, 1.93, false}}) {
        camera.seek(c.at);
        ASSERT_TRUE(waitUntil([&] { return !camera.isSeeking(); }));
        followMain(camera, 0.0f, c.target, cameraToleranceSeconds);
        // Read with no event loop run in between, so a seek must show as pending as soon as
        // followMain returns.
        EXPECT_EQ(camera.isSeeking(), c.seeks) << c.target;
        ASSERT_TRUE(waitUntil([&] { return !camera.isSeeking(); }));
        EXPECT_DOUBLE_EQ(camera.currentTimeSeconds(), c.seeks ? c.target : c.at);
    }
}

TEST(DecoderParking, ReleasesDecodersAndRestoresThemAtTheSamePosition)
{
    MediaPlayer main;
    MediaPlayer camera;
    MediaPlayer empty;
    main.replaceItem(openItem(test::codedVideo()));
    camera.replaceItem(openItem(test::codedVideo()));
    main.seek(1.5);
    camera.seek(0.7);
    ASSERT_TRUE(waitUntil([&] { return !main.isSeeking() && !camera.isSeeking(); }));
    // Kept to check that unparking returns this very item, not a newly opened one.
    const MediaItemPtr mainItem = main.item();

    DecoderParking parking;
    parking.setPlayers({&main, &camera, &empty});
    parking.park(true);
    EXPECT_EQ(parking.parkedCount(), 0u) << "nothing is parked while playing";

    parking.setDelayMs(50);
    parking.schedule([] { return false; });
    // Two of the three players count: the one without an item has nothing to park.
    ASSERT_TRUE(waitUntil([&] { return parking.parkedCount() == 2; }));
    EXPECT_FALSE(main.item());
    EXPECT_FALSE(camera.item());
    EXPECT_EQ(main.decodedFrames(), 0u);
    EXPECT_TRUE(main.currentFrame().isNull());

    // A player that got another item meanwhile keeps it.
    const MediaItemPtr replacement = openItem(test::tone());
    camera.replaceItem(replacement);
    parking.unpark();
    EXPECT_EQ(parking.parkedCount(), 0u);
    EXPECT_EQ(main.item(), mainItem);
    EXPECT_EQ(camera.item(), replacement);
    ASSERT_TRUE(waitUntil([&] { return !main.isSeeking(); }));
    EXPECT_DOUBLE_EQ(main.currentTimeSeconds(), 1.5);
    // Frame 45 at 1.5 s matches 30 frames a second.
    EXPECT_EQ(frameNumber(main.currentFrame()), 45);
}

TEST(DecoderParking, CancelledScheduleParksNothing)
{
    MediaPlayer main;
    main.replaceItem(openItem(test::codedVideo()));
    DecoderParking parking;
    parking.setPlayers({&main});
    parking.setDelayMs(50);
    parking.schedule([] { return false; });
    EXPECT_TRUE(parking.isPending());
    parking.cancel();
    // 120 ms is well past the 50 ms delay, so a timer that outlived cancel would have parked the
    // player by now.
    test::runEventsFor(120);
    EXPECT_EQ(parking.parkedCount(), 0u);
    EXPECT_TRUE(main.item());
    // With nothing parked, unpark must leave the loaded item in place.
    parking.unpark();
    EXPECT_TRUE(main.item());
}

}  // namespace
}  // namespace ostrel::player
