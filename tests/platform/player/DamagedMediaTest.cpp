#include "PlayerFixtures.h"
#include "common/CpuContention.h"
#include "common/DamagedMedia.h"
#include "common/TempDir.h"

#include "platform/media/player/MediaPlayer.h"
#include "platform/pulse/PulseConnection.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace ostrel::player {
namespace {

using test::frameNumber;
using test::openItem;
using test::seekAndWait;
using test::waitUntil;

// Collects what the player reports.
struct ErrorLog {
    explicit ErrorLog(MediaPlayer& player)
    {
        QObject::connect(&player, &MediaPlayer::errorOccurred,
                         [this](const QString& message) { messages << message; });
    }
    QStringList messages;
};

const QString damagedText = message(PlayerError::damaged);

// A video packet the decoder rejects (in the middle of a group of pictures)
// is reported once, with FFmpeg's reason, and the rest still plays.
TEST(DamagedMedia, RejectedVideoPacketIsReportedAndTheRestPlays)
{
    test::TempDir dir;
    const QString path = test::damagePackets(test::codedVideo(), dir.file("bad-video.mp4"), "v",
                                             [](int index, int) { return index == 45; });
    MediaPlayer player;
    ErrorLog log(player);
    player.replaceItem(openItem(path));
    ASSERT_TRUE(seekAndWait(player, 1.3));
    EXPECT_TRUE(player.errorMessage().isEmpty());
    // Playing on passes the damage (at 1.5 s). Close to it, so that a
    // decoder slowed by a busy machine cannot skip ahead past it.
    player.play();
    ASSERT_TRUE(waitUntil([&] { return !log.messages.isEmpty(); }));
    player.pause();
    EXPECT_TRUE(player.errorMessage().startsWith(damagedText)) << player.errorMessage().toStdString();
    EXPECT_TRUE(player.errorMessage().contains("Invalid data")) << player.errorMessage().toStdString();
    ASSERT_TRUE(seekAndWait(player, 2.5));
    EXPECT_EQ(frameNumber(player.currentFrame()), 75);
    ASSERT_TRUE(seekAndWait(player, 1.4));
    ASSERT_TRUE(seekAndWait(player, 1.9));
    EXPECT_EQ(log.messages.size(), 1);
    EXPECT_EQ(log.messages.front(), player.errorMessage());
    // Another item starts without an error.
    player.replaceItem(openItem(test::codedVideo()));
    EXPECT_TRUE(player.errorMessage().isEmpty());
}

// The decoder takes a packet in some frames before it answers for it (its
// frame threads work ahead); what it rejects is reported even when the
// decoder leaves that stretch first.
QString damagedAt45(const test::TempDir& dir)
{
    return test::damagePackets(test::codedVideo(), dir.file("bad-video.mp4"), "v",
                               [](int index, int) { return index == 45; });
}

// Paused just before the damage, then a seek away from it.
TEST(DamagedMedia, RejectedVideoPacketIsReportedWhenASeekLeavesIt)
{
    test::TempDir dir;
    const QString path = damagedAt45(dir);
    MediaPlayer player;
    ErrorLog log(player);
    player.replaceItem(openItem(path));
    ASSERT_TRUE(seekAndWait(player, 1.2));
    ASSERT_TRUE(seekAndWait(player, 2.5));
    ASSERT_TRUE(waitUntil([&] { return !log.messages.isEmpty(); }));
    EXPECT_TRUE(player.errorMessage().startsWith(damagedText)) << player.errorMessage().toStdString();
    EXPECT_EQ(frameNumber(player.currentFrame()), 75);
}

// Playing across the damage with the decoder starved of CPU (one CPU shared
// with many busy threads, as on a loaded machine): it falls behind the clock
// and skips ahead past the damage it had taken in.
TEST(DamagedMedia, RejectedVideoPacketIsReportedWhenAStarvedDecoderSkipsAhead)
{
    test::TempDir dir;
    const QString path = damagedAt45(dir);
    auto item = openItem(path);
    MediaPlayer player;
    ErrorLog log(player);
    test::CpuContention contention(40);
    player.replaceItem(item);  // its decoding threads on the busy CPU
    contention.releaseCallingThread();
    bool sought = false;
    player.seek(1.2, [&](bool) { sought = true; });
    ASSERT_TRUE(waitUntil([&] { return sought; }));
    player.setRate(2.0f);  // twice the speed: it falls behind all the sooner
    ASSERT_TRUE(waitUntil([&] { return !log.messages.isEmpty(); }))
        << "the damage at 1.5 s was never reported";
    EXPECT_TRUE(player.errorMessage().startsWith(damagedText)) << player.errorMessage().toStdString();
}

// A movie whose every audio packet is corrupt plays its picture, says so,
// and is not taken for audible; a sound file like it cannot be played.
TEST(DamagedMedia, CorruptSoundIsNotPlayedAsSilence)
{
    test::TempDir dir;
    const QString movie = test::damagePackets(test::codedVideoWithTone(), dir.file("bad-sound.mp4"),
                                              "a", [](int, int) { return true; });
    auto item = openItem(movie);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->info().hasVideo);
    EXPECT_FALSE(item->info().hasAudio);
    EXPECT_NE(item->info().audioDamage, 0);
    MediaPlayer player;
    ErrorLog log(player);
    player.replaceItem(item);
    EXPECT_FALSE(player.isAudible());
    ASSERT_TRUE(waitUntil([&] { return !log.messages.isEmpty(); }));
    EXPECT_TRUE(player.errorMessage().startsWith(damagedText));
    ASSERT_TRUE(seekAndWait(player, 1.0));
    EXPECT_EQ(frameNumber(player.currentFrame()), 30);

    const QString sound = test::damagePackets(test::tone(), dir.file("bad-sound.m4a"), "a",
                                              [](int, int) { return true; });
    const auto opened = MediaItem::open(sound);
    ASSERT_TRUE(std::holds_alternative<PlayerError>(opened));
    EXPECT_EQ(std::get<PlayerError>(opened), PlayerError::damaged);
}

// Damage in the middle of the sound is reported while it plays.
TEST(DamagedMedia, DamageInTheMiddleOfTheSoundIsReported)
{
    if (!PulseConnection::shared(nullptr))
        GTEST_SKIP() << "no audio server";
    test::TempDir dir;
    const QString path = test::damagePackets(
        test::tone(), dir.file("damaged-middle.m4a"), "a",
        [](int index, int count) { return index >= count / 2 && index < count / 2 + 4; });
    MediaPlayer player;
    ErrorLog log(player);
    player.replaceItem(openItem(path));
    ASSERT_TRUE(waitUntil([&] { return !player.isSeeking(); }));
    EXPECT_TRUE(player.isAudible());
    EXPECT_TRUE(player.errorMessage().isEmpty());
    // Start just before the damage (at 1.0 s): the first buffer's worth of
    // sound reaches it whether or not the audio server has begun to play.
    player.seek(0.9);
    player.play();
    ASSERT_TRUE(waitUntil([&] { return !log.messages.isEmpty(); }));
    EXPECT_TRUE(player.errorMessage().startsWith(damagedText));
    player.pause();
}

// A recording cut short inside its last fragment ends at its last complete
// frame; what was never written is no damage.
TEST(DamagedMedia, RecordingCutShortEndsAtItsLastCompleteFrame)
{
    test::TempDir dir;
    const QString path =
        test::cutInsidePacket(test::codedFragmentedVideo(), dir.file("cut.mov"), "v", 5);
    MediaPlayer player;
    ErrorLog log(player);
    player.replaceItem(openItem(path));
    ASSERT_TRUE(seekAndWait(player, player.durationSeconds()));
    const int last = frameNumber(player.currentFrame());
    EXPECT_GE(last, 80);
    EXPECT_LT(last, test::codedFrameCount - 1);
    ASSERT_TRUE(seekAndWait(player, 2.0));
    bool ended = false;
    QObject::connect(&player, &MediaPlayer::playedToEnd, [&] { ended = true; });
    player.play();
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_EQ(frameNumber(player.currentFrame()), last);
    EXPECT_TRUE(log.messages.isEmpty()) << log.messages.join('\n').toStdString();
}

// A movie whose index lists more than the file holds (a copy broken off at
// 60 %) is reported as damaged as soon as it opens, and again no later than
// where its pictures run out; its stated length stays.
TEST(DamagedMedia, InterruptedCopyIsReportedAsDamaged)
{
    test::TempDir dir;
    const QString path = test::interruptedCopy(test::codedVideoWithTone(), dir.file("interrupted.mp4"), 0.6);
    MediaPlayer player;
    ErrorLog log(player);
    player.replaceItem(openItem(path));
    ASSERT_TRUE(waitUntil([&] { return !log.messages.isEmpty(); }));
    EXPECT_TRUE(player.errorMessage().startsWith(damagedText)) << player.errorMessage().toStdString();
    EXPECT_GT(player.durationSeconds(), 2.5);
}

}  // namespace
}  // namespace ostrel::player
