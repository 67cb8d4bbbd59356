// Sound laid out along the exported picture: beeps land where their frames
// land through holds, dwells and speed changes, tracks mix with their
// volumes and offsets, unreadable tracks are skipped.

#include "MediaFixtures.h"
#include "common/TempDir.h"
#include "export/AudioMux.h"
#include "export/ExportError.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace ostrel {
namespace {

// Zero crossings per second in a short window: twice the pitch of a sine.
double crossingRate(const std::vector<float>& samples, double from, double seconds)
{
    const std::size_t begin = std::size_t(from * 48000);
    const std::size_t end = std::min(samples.size(), begin + std::size_t(seconds * 48000));
    int crossings = 0;
    for (std::size_t i = begin + 1; i < end; ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    return crossings / seconds;
}

TEST(AudioMuxTest, SoundFollowsHoldsDwellsAndSpeeds)
{
    test::TempDir dir;
    const QString movie = dir.file("silent.mp4");
    ASSERT_TRUE(test::makeColourMovie(movie, {"gray"}, 32, 32, 10, 7.5));
    const QString main = dir.file("main.m4a");
    ASSERT_TRUE(test::makeBeepAudio(main, 8.0, {1.0, 3.0, 6.0}));
    const QString second = dir.file("second.m4a");
    ASSERT_TRUE(test::makeBeepAudio(second, 2.0, {0.5}));
    const QString notAudio = dir.write("notes.m4a", "text");

    // Enter hold 0.5 s; clip 0–4 s with a 1 s dwell at 2 s; clip 5–8 s at
    // speed 2; exit hold 0.5 s.
    const ExportLayout layout = ExportLayout::make({{5, 8, 2.0}, {0, 4, std::nullopt}}, {{2.0, 1.0}}, 0.5, 0.5);
    const QString output = dir.file("out.mp4");
    const std::vector<ExportAudioTrack> tracks{{main, 0, 1}, {notAudio, 0, 1}, {second, 2.0, 0.5}};
    ASSERT_TRUE(muxAudio(tracks, layout, movie, output, layout.writtenDuration(), {}));

    const test::MediaProbe probe = test::probe(output);
    ASSERT_TRUE(probe.video);
    ASSERT_TRUE(probe.audio);
    EXPECT_EQ(probe.audio->codec, "aac");
    EXPECT_EQ(probe.video->packets, 75);
    const std::vector<float> sound = test::decodeAudioMono(output);
    EXPECT_NEAR(sound.size() / 48000.0, 7.5, 0.05);
    const std::vector<double> found = test::onsets(sound, 0.05, 0.2);
    // 1.0 → 0.5 + 1.0; second track 2.5 → 3.5 + 0.5; 3.0 → 3.5 + 1.0; 6.0 → 5.5 + 0.5.
    const std::vector<double> expected{1.5, 4.0, 4.5, 6.0};
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(found[i], expected[i], 0.03) << i;
    // Half volume on the second track; the pitch survives the speed change.
    auto peak = [&](double at) {
        float value = 0;
        for (std::size_t i = std::size_t(at * 48000); i < std::size_t((at + 0.04) * 48000); ++i)
            value = std::max(value, std::fabs(sound[i]));
        return value;
    };
    EXPECT_NEAR(peak(4.52) / peak(1.52), 1.0, 0.15);
    EXPECT_NEAR(peak(4.02) / peak(1.52), 0.5, 0.1);
    EXPECT_NEAR(crossingRate(sound, 6.005, 0.03), 2000, 150);
    EXPECT_TRUE(QDir(dir.path()).entryList({"*-*-*.m4a"}).isEmpty());
}

TEST(AudioMuxTest, NoReadableTrackLeavesTheMovieSilent)
{
    test::TempDir dir;
    const QString movie = dir.file("silent.mp4");
    ASSERT_TRUE(test::makeColourMovie(movie, {"gray"}, 32, 32, 10, 1.0));
    const ExportLayout layout = ExportLayout::make({{0, 1, std::nullopt}}, {}, 0, 0);
    EXPECT_FALSE(muxAudio({{dir.file("missing.m4a"), 0, 1}}, layout, movie, dir.file("out.mp4"), 1.0, {}));
    EXPECT_FALSE(QFile::exists(dir.file("out.mp4")));
}

TEST(AudioMuxTest, CancellationStopsTheMix)
{
    test::TempDir dir;
    const QString movie = dir.file("silent.mp4");
    ASSERT_TRUE(test::makeColourMovie(movie, {"gray"}, 32, 32, 10, 1.0));
    const QString main = dir.file("main.m4a");
    ASSERT_TRUE(test::makeBeepAudio(main, 1.0, {0.5}));
    const ExportLayout layout = ExportLayout::make({{0, 1, std::nullopt}}, {}, 0, 0);
    CancelToken cancel;
    cancel.cancel();
    EXPECT_THROW(muxAudio({{main, 0, 1}}, layout, movie, dir.file("out.mp4"), 1.0, cancel), ExportCancelled);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2u);
}

} // namespace
} // namespace ostrel
