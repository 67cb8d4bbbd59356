#include "PlayerFixtures.h"
#include "common/DamagedMedia.h"
#include "common/TempDir.h"

#include "platform/media/player/MediaPlayer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ostrel::player {
namespace {

using test::frameNumber;
using test::openItem;
using test::seekAndWait;
using test::waitUntil;

int expectedFrame(double seconds)
{
    return std::min(test::codedFrameCount - 1,
                    int(std::floor(seconds * test::codedFrameRate + 1e-6)));
}

// Whether the picture shown is that of the player's time, within a frame:
// a decoder slowed by a busy machine catches up while the clock runs on.
bool pictureFollowsTheClock(const MediaPlayer& player)
{
    return std::abs(frameNumber(player.currentFrame()) - expectedFrame(player.currentTimeSeconds())) <= 1;
}

TEST(MediaItem, ProbesDurationSizeAndStreams)
{
    auto item = openItem(test::codedVideoWithTone());
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->info().hasVideo);
    EXPECT_TRUE(item->info().hasAudio);
    EXPECT_EQ(item->info().videoSize, QSize(320, 240));
    EXPECT_NEAR(item->info().durationSeconds, 3.0, 0.05);
    EXPECT_NEAR(item->info().frameRate, 30.0, 0.01);
}

TEST(MediaItem, ReportsMissingAndUnplayableFiles)
{
    test::TempDir dir;
    const auto missing = MediaItem::open(dir.file("missing.mp4"));
    ASSERT_TRUE(std::holds_alternative<PlayerError>(missing));
    EXPECT_EQ(std::get<PlayerError>(missing), PlayerError::cannotOpen);
    const auto garbage = MediaItem::open(dir.write("garbage.mp4", QByteArray(4096, 'x')));
    ASSERT_TRUE(std::holds_alternative<PlayerError>(garbage));
    EXPECT_FALSE(message(std::get<PlayerError>(garbage)).isEmpty());
}

// A recording killed before its first fragment was on disk whole names its
// picture stream and holds no picture: it says so instead of opening as a
// movie of 0 s.
TEST(MediaItem, AMovieWithoutAPictureSaysSo)
{
    test::TempDir dir;
    for (const bool keepFragmentIndex : {false, true}) {
        SCOPED_TRACE(keepFragmentIndex ? "the first fragment's index without its data" : "the header alone");
        const auto opened = MediaItem::open(
            test::killedBeforeItsFirstFragment(test::codedVideo(),
                                               dir.file(QStringLiteral("killed-%1.mov").arg(keepFragmentIndex)),
                                               keepFragmentIndex));
        ASSERT_TRUE(std::holds_alternative<PlayerError>(opened));
        EXPECT_EQ(std::get<PlayerError>(opened), PlayerError::noPictures);
    }
    EXPECT_EQ(message(PlayerError::noPictures),
              "The movie holds no pictures: the recording was cut short before a picture was saved.");
}

// Every seek lands on the frame that covers the time, whichever way the
// player reaches it: from the window, decoding on in the same group of
// pictures, or a demuxer seek, forwards and backwards.
TEST(MediaPlayer, SeeksLandOnTheExactFrame)
{
    MediaPlayer player;
    player.replaceItem(openItem(test::codedVideo()));
    const std::vector<double> targets{0.0,   1.0,   1.0 / 30, 0.5,  0.55, 0.9,  0.95, 1.49,
                                      1.5,   2.999, 0.2,      2.0,  1.99, 1.5,  1.4,  0.0,
                                      2.5,   2.6,   3.0,      0.75, 10.0, -1.0, 1.0 + 1.0 / 30};
    for (double target : targets) {
        ASSERT_TRUE(seekAndWait(player, target)) << target;
        const double clamped = std::clamp(target, 0.0, player.durationSeconds());
        EXPECT_DOUBLE_EQ(player.currentTimeSeconds(), clamped) << target;
        EXPECT_EQ(frameNumber(player.currentFrame()), expectedFrame(clamped)) << target;
    }
}

// A far seek passes over pictures nothing refers to; the frames kept behind
// its target must still be every frame, so steps back from there and seeks
// into the stretch passed over land exactly too.
TEST(MediaPlayer, StepsBackAfterAFarSeekLandOnTheExactFrame)
{
    MediaPlayer player;
    player.replaceItem(openItem(test::codedLongGroupVideo()));
    for (double target : {2.95, 1.9}) {
        ASSERT_TRUE(seekAndWait(player, 0.0));
        ASSERT_TRUE(seekAndWait(player, target)) << target;
        EXPECT_EQ(frameNumber(player.currentFrame()), expectedFrame(target)) << target;
        for (int back = 1; back <= 20; ++back) {
            const double step = target - back / 30.0;
            ASSERT_TRUE(seekAndWait(player, step)) << step;
            EXPECT_EQ(frameNumber(player.currentFrame()), expectedFrame(step)) << target << " back " << back;
        }
    }
    // A far seek cut short by one into the stretch it was passing over.
    for (int frame = 3; frame < 24; frame += 2) {
        const double cutShort = (frame + 0.5) / 30;
        ASSERT_TRUE(seekAndWait(player, 0.0));
        const uint64_t before = player.decodedFrames();
        player.seek(2.95, [](bool) {});
        ASSERT_TRUE(waitUntil([&] { return player.decodedFrames() >= before + 12; }));
        ASSERT_TRUE(seekAndWait(player, cutShort)) << cutShort;
        EXPECT_EQ(frameNumber(player.currentFrame()), expectedFrame(cutShort)) << cutShort;
    }
}

// A frame shows until the next one starts, however long that is.
TEST(MediaPlayer, SeeksLandOnTheExactFrameAtVariableFrameRates)
{
    MediaPlayer player;
    player.replaceItem(openItem(test::codedVariableRateVideo()));
    struct Case {
        double seconds;
        int frame;
    };
    for (const Case& c : {Case{0.95, 28}, Case{0.97, 29}, Case{1.2, 29}, Case{1.499, 29},
                          Case{1.5, 30}, Case{1.0, 29}, Case{1.52, 30}, Case{0.5, 15},
                          Case{2.45, 58}, Case{2.5, 59}}) {
        ASSERT_TRUE(seekAndWait(player, c.seconds)) << c.seconds;
        EXPECT_EQ(frameNumber(player.currentFrame()), c.frame) << c.seconds;
    }
}

// In a sparse movie the frame that covers a target may start long before
// it, among the pictures a far seek passes over: forwards (decoding on) and
// backwards (from the keyframe), the seek still lands on that frame.
TEST(MediaPlayer, FarSeeksLandOnTheLongFramesOfASparseMovie)
{
    MediaPlayer player;
    player.replaceItem(openItem(test::codedSparseVideo()));
    ASSERT_TRUE(seekAndWait(player, 0.0));
    for (int step = 0; step < 50; ++step) {
        const double target = 0.355 + ((step * 7) % 50) * 0.29;  // never on a frame's start
        ASSERT_TRUE(seekAndWait(player, target)) << target;
        int expected = 0;
        while (expected + 1 < test::codedFrameCount && test::sparseFrameStart(expected + 1) <= target)
            ++expected;
        EXPECT_EQ(frameNumber(player.currentFrame()), expected) << target;
    }
}

TEST(MediaPlayer, NewerSeekReplacesPendingOneAndBothComplete)
{
    MediaPlayer player;
    player.replaceItem(openItem(test::codedVideo()));
    ASSERT_TRUE(seekAndWait(player, 0.1));
    std::vector<std::pair<int, bool>> completions;
    player.seek(2.5, [&](bool finished) { completions.emplace_back(1, finished); });
    player.seek(1.2, [&](bool finished) { completions.emplace_back(2, finished); });
    player.seek(0.5, [&](bool finished) { completions.emplace_back(3, finished); });
    ASSERT_TRUE(waitUntil([&] { return completions.size() == 3; }));
    const std::vector<std::pair<int, bool>> expected{{1, false}, {2, false}, {3, true}};
    EXPECT_EQ(completions, expected);
    EXPECT_EQ(frameNumber(player.currentFrame()), 15);
    EXPECT_DOUBLE_EQ(player.currentTimeSeconds(), 0.5);
}

TEST(MediaPlayer, ReportsTimePeriodicallyAndOnEveryJump)
{
    MediaPlayer player;
    player.replaceItem(openItem(test::codedVideo()));
    ASSERT_TRUE(seekAndWait(player, 0.0));
    std::vector<double> reports;
    QObject::connect(&player, &MediaPlayer::timeReported, [&](double seconds) { reports.push_back(seconds); });

    ASSERT_TRUE(seekAndWait(player, 1.0));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_DOUBLE_EQ(reports.back(), 1.0);

    // The clock runs from the call, so the time it shows lies between the
    // wall time since just after it and since just before it.
    QElapsedTimer beforePlay;
    beforePlay.start();
    player.play();
    QElapsedTimer afterPlay;
    afterPlay.start();
    // The start reports right after the call, never from inside it.
    EXPECT_EQ(reports.size(), 1u);
    QCoreApplication::processEvents();
    // (A loaded machine may come back late enough for a periodic report too.)
    ASSERT_GE(reports.size(), 2u);
    // It tells the clock of its own moment: from the start, no further on
    // than the time that has passed since the call.
    EXPECT_GE(reports[1], 1.0);
    EXPECT_LE(reports[1], 1.0 + beforePlay.nsecsElapsed() / 1e9 + 0.005);
    ASSERT_TRUE(test::waitUntil([&] { return reports.size() >= 6 && afterPlay.elapsed() >= 400; }));
    const double playedAtLeast = afterPlay.nsecsElapsed() / 1e9;
    player.pause();
    const double stoppedAt = player.currentTimeSeconds();
    const double played = beforePlay.nsecsElapsed() / 1e9;
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(reports.back(), stoppedAt);
    EXPECT_GE(stoppedAt, std::min(1.0 + playedAtLeast, player.durationSeconds()) - 0.005);
    EXPECT_LE(stoppedAt, 1.0 + played + 0.005);

    // Periodic reports in between, time moving forwards: every 30 ms at
    // most, as the timer fires late on a busy machine but never early. How
    // close to every 30 ms they come is the player benchmark's figure.
    const size_t periodic = reports.size() - 3;
    EXPECT_GE(periodic, 3u);
    EXPECT_LE(periodic, size_t(played * 1000 / 25) + 1);
    for (size_t i = 1; i < reports.size(); ++i)
        EXPECT_GE(reports[i], reports[i - 1]);
    test::runEventsFor(100);
    EXPECT_EQ(reports.size(), periodic + 3) << "no reports while paused";
}

TEST(MediaPlayer, PlayingToTheEndReportsExactlyTheDuration)
{
    MediaPlayer player;
    player.replaceItem(openItem(test::codedVideo()));
    ASSERT_TRUE(seekAndWait(player, 2.7));
    std::vector<double> reports;
    bool ended = false;
    QObject::connect(&player, &MediaPlayer::timeReported,
                     [&](double seconds) { reports.push_back(seconds); });
    QObject::connect(&player, &MediaPlayer::playedToEnd, [&] { ended = true; });
    player.play();
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), player.durationSeconds());
    EXPECT_LT(*std::max_element(reports.begin(), reports.end() - 1), player.durationSeconds());
    EXPECT_EQ(player.rate(), 0.0f);
    EXPECT_EQ(player.currentTimeSeconds(), player.durationSeconds());
    // A decoder that fell behind the clock (a busy machine) catches up with
    // the held end: the last picture is what stays.
    EXPECT_TRUE(waitUntil([&] { return frameNumber(player.currentFrame()) == test::codedFrameCount - 1; }))
        << "the picture stopped at frame " << frameNumber(player.currentFrame());
}

// At a rate decoding cannot keep up with, the decoder skips ahead to the
// clock; the picture shown so far stays meanwhile, never a blank one.
TEST(MediaPlayer, SkippingAheadToTheClockKeepsAPicture)
{
    MediaPlayer player;
    player.setMuted(true);
    player.replaceItem(openItem(test::codedVideo()));
    ASSERT_TRUE(seekAndWait(player, 0));
    int blank = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { blank += player.currentFrame().isNull() ? 1 : 0; });
    watch.start(1);
    player.setRate(24);
    ASSERT_TRUE(waitUntil([&] { return player.rate() == 0; }));
    EXPECT_EQ(blank, 0);
    EXPECT_TRUE(waitUntil([&] { return frameNumber(player.currentFrame()) == test::codedFrameCount - 1; }));
}

// The clock runs at the rate; the frame shown follows it.
TEST(MediaPlayer, RatesChangeHowFastTimeRuns)
{
    for (const float rate : {2.0f, 0.5f, 0.25f}) {
        MediaPlayer player;
        player.setMuted(true);
        player.replaceItem(openItem(test::codedVideo()));
        ASSERT_TRUE(seekAndWait(player, 0.5));
        // The clock starts in the call: what it ran lies between the wall
        // time since just after the call and since just before it.
        QElapsedTimer beforeStart;
        beforeStart.start();
        player.setRate(rate);
        QElapsedTimer afterStart;
        afterStart.start();
        test::runEventsFor(400);
        const double ranAtLeast = afterStart.nsecsElapsed() / 1e9;
        const double advance = player.currentTimeSeconds() - 0.5;
        const double ranAtMost = beforeStart.nsecsElapsed() / 1e9;
        EXPECT_GE(advance, std::min(rate * ranAtLeast, player.durationSeconds() - 0.5) - 0.005) << rate;
        EXPECT_LE(advance, rate * ranAtMost + 0.005) << rate;
        EXPECT_TRUE(waitUntil([&] { return pictureFollowsTheClock(player); }))
            << frameNumber(player.currentFrame()) << " shown at " << player.currentTimeSeconds() << " s, rate " << rate;
        player.pause();
    }
}

// A seek while playing lands exactly, and playing goes on from there.
TEST(MediaPlayer, SeekWhilePlayingKeepsPlayingFromTheTarget)
{
    MediaPlayer player;
    player.setMuted(true);
    player.replaceItem(openItem(test::codedVideoWithTone()));
    ASSERT_TRUE(seekAndWait(player, 0.2));
    player.play();
    test::runEventsFor(100);
    std::optional<double> reportedAfterSeek;
    QObject::connect(&player, &MediaPlayer::timeReported, [&](double seconds) {
        if (!reportedAfterSeek)
            reportedAfterSeek = seconds;
    });
    // Playing goes on from the target by the time the seek has landed, and
    // not before the seek was asked for.
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    ASSERT_TRUE(seekAndWait(player, 2.0));
    QElapsedTimer sinceLanded;
    sinceLanded.start();
    EXPECT_EQ(reportedAfterSeek, 2.0);
    EXPECT_EQ(player.rate(), 1.0f);
    EXPECT_EQ(frameNumber(player.frameAt(2.0)), 60);
    test::runEventsFor(200);
    const double playedAtLeast = sinceLanded.nsecsElapsed() / 1e9;
    const double now = player.currentTimeSeconds();
    EXPECT_GE(now, std::min(2.0 + playedAtLeast, player.durationSeconds()) - 0.005);
    EXPECT_LE(now, 2.0 + sinceAsked.nsecsElapsed() / 1e9 + 0.005);
    EXPECT_TRUE(waitUntil([&] { return pictureFollowsTheClock(player); }))
        << frameNumber(player.currentFrame()) << " shown at " << player.currentTimeSeconds() << " s";
    // Unmuting mid-play keeps the time running.
    player.setMuted(false);
    const double before = player.currentTimeSeconds();
    EXPECT_TRUE(waitUntil([&] { return player.currentTimeSeconds() > before + 0.1; }))
        << "stuck at " << player.currentTimeSeconds() << " s";
    player.pause();
}

// A jump while playing (over a cut the sound has crossed ahead) does not
// hold the time while it is on its way: the time runs on from the target as
// if it had landed at once, and playing goes on from there.
TEST(MediaPlayer, AJumpWhilePlayingKeepsTheTimeRunning)
{
    MediaPlayer player;
    player.setMuted(true);
    player.replaceItem(openItem(test::codedVideo()));
    ASSERT_TRUE(seekAndWait(player, 0.2));
    player.play();
    test::runEventsFor(100);
    std::vector<double> reported;
    QObject::connect(&player, &MediaPlayer::timeReported, [&](double seconds) { reported.push_back(seconds); });
    std::optional<double> landedAt;
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    player.jump(2.0, [&](bool finished) {
        if (finished)
            landedAt = player.currentTimeSeconds();
    });
    EXPECT_TRUE(player.isSeeking());
    EXPECT_GE(player.currentTimeSeconds(), 2.0);
    ASSERT_TRUE(waitUntil([&] { return landedAt.has_value(); }));
    EXPECT_GT(*landedAt, 2.0);
    EXPECT_LE(*landedAt, 2.0 + sinceAsked.nsecsElapsed() / 1e9 + 0.005);
    ASSERT_FALSE(reported.empty());
    EXPECT_GE(reported.front(), 2.0);
    for (size_t i = 1; i < reported.size(); ++i)
        EXPECT_GE(reported[i], reported[i - 1]) << "the time went back at report " << i;
    EXPECT_TRUE(waitUntil([&] { return pictureFollowsTheClock(player); }))
        << frameNumber(player.currentFrame()) << " shown at " << player.currentTimeSeconds() << " s";
    player.pause();
}

TEST(MediaPlayer, WithoutItemSeeksDoNotFinish)
{
    MediaPlayer player;
    std::optional<bool> finished;
    player.seek(1.0, [&](bool result) { finished = result; });
    ASSERT_TRUE(waitUntil([&] { return finished.has_value(); }));
    EXPECT_FALSE(*finished);
    EXPECT_EQ(player.currentTimeSeconds(), 0.0);
    EXPECT_TRUE(player.currentFrame().isNull());
}

// A far seek that replaces another (a scrub drag) shows the keyframe it
// starts from as soon as that is decoded; a lone one (a jump over a cut)
// shows nothing from the stretch it passes over. Both land exactly.
TEST(MediaPlayer, SeeksOfADragShowTheirKeyframeUntilTheExactFrame)
{
    MediaPlayer player;
    player.replaceItem(openItem(test::codedVideo()));
    std::vector<int> seen;
    const auto watch = [&](const std::optional<bool>& finished) {
        return waitUntil([&] {
            seen.push_back(frameNumber(player.currentFrame()));
            return finished.has_value();
        });
    };

    ASSERT_TRUE(seekAndWait(player, 0.1));
    std::optional<bool> lone;
    player.seek(2.95, [&](bool result) { lone = result; });
    ASSERT_TRUE(watch(lone));
    for (int frame : seen)
        EXPECT_FALSE(frame >= 60 && frame < 73) << frame;
    EXPECT_EQ(frameNumber(player.currentFrame()), 88);

    ASSERT_TRUE(seekAndWait(player, 0.1));
    std::optional<bool> replacing;
    player.seek(1.2, [](bool) {});
    player.seek(2.95, [&](bool result) { replacing = result; });
    // The first picture of the last group: its keyframe at 2 s, a frame of
    // the stretch kept before the target, or the target itself when the
    // seek was quicker than this look; never one of the stretch passed over.
    int shown = -1;
    ASSERT_TRUE(waitUntil([&] {
        shown = frameNumber(player.currentFrame());
        return shown >= 50;
    }));
    EXPECT_TRUE(shown == 60 || (shown >= 73 && shown <= 88)) << shown;
    ASSERT_TRUE(waitUntil([&] { return replacing.has_value(); }));
    EXPECT_EQ(frameNumber(player.currentFrame()), 88);

    // A drag across groups of pictures: the last move lands exactly.
    for (int move = 0; move < 12; ++move) {
        player.seek(move % 2 ? 0.95 + move * 0.01 : 2.95 - move * 0.01, [](bool) {});
        test::runEventsFor(3);
    }
    ASSERT_TRUE(seekAndWait(player, 1.5));
    EXPECT_EQ(frameNumber(player.currentFrame()), 45);
}

// Each picture that comes to show for the player's time is told, so a view
// of a paused player can wait for the notice instead of looking again and
// again: the first picture, and a drag's pictures up to its exact frame.
TEST(MediaPlayer, TellsEachNewPicture)
{
    MediaPlayer player;
    std::vector<int> told;
    QObject::connect(&player, &MediaPlayer::frameDecoded,
                     [&] { told.push_back(frameNumber(player.currentFrame())); });
    player.replaceItem(openItem(test::codedVideo()));
    ASSERT_TRUE(waitUntil([&] { return !told.empty() && told.back() == 0; }));
    player.seek(1.2, [](bool) {});
    player.seek(2.95, [](bool) {});
    ASSERT_TRUE(waitUntil([&] { return told.back() == 88; }));
    EXPECT_EQ(frameNumber(player.currentFrame()), 88);
}

// The first player of an item decodes with the demuxer its probe opened, a
// later one opens the file itself: both land on the exact frame. When the
// file can no longer be opened, nothing shows and seeks still complete.
TEST(MediaPlayer, DecodesFromTheProbeOrTheFileAlike)
{
    test::TempDir dir;
    const QString path = dir.file("copy.mp4");
    ASSERT_TRUE(QFile::copy(test::codedVideo(), path));
    const MediaItemPtr item = openItem(path);
    ASSERT_TRUE(item);
    {
        MediaPlayer first;
        first.replaceItem(item);
        ASSERT_TRUE(seekAndWait(first, 1.5));
        EXPECT_EQ(frameNumber(first.currentFrame()), 45);
    }
    {
        MediaPlayer second;
        second.replaceItem(item);
        ASSERT_TRUE(seekAndWait(second, 0.5));
        EXPECT_EQ(frameNumber(second.currentFrame()), 15);
    }
    ASSERT_TRUE(QFile::remove(path));
    MediaPlayer third;
    third.replaceItem(item);
    EXPECT_TRUE(seekAndWait(third, 1.0));
    EXPECT_DOUBLE_EQ(third.currentTimeSeconds(), 1.0);
    EXPECT_TRUE(third.currentFrame().isNull());
}

}  // namespace
}  // namespace ostrel::player
