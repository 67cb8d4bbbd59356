// Sound laid out along the exported picture: beeps land where their frames
// land through holds, dwells and speed changes, tracks mix with their
// volumes and offsets; an unreadable or damaged track ends the export with
// its name, and a track cut short ends at its last complete sample.

#include "MediaFixtures.h"
#include "common/DamagedMedia.h"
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

    // Enter hold 0.5 s; clip 0–4 s with a 1 s dwell at 2 s; clip 5–8 s at
    // speed 2; exit hold 0.5 s.
    const ExportLayout layout = ExportLayout::make({{5, 8, 2.0}, {0, 4, std::nullopt}}, {{2.0, 1.0}}, 0.5, 0.5);
    const QString output = dir.file("out.mp4");
    const std::vector<ExportAudioTrack> tracks{{main, 0, 1}, {second, 2.0, 0.5}};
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

// A silent grey movie of `seconds` in `dir`, and a sound made by `source`
// (an FFmpeg lavfi audio source) with the given codec; empty paths when
// either fails.
std::pair<QString, QString> movieAndSound(const test::TempDir& dir, double seconds, const QString& source,
                                          const QStringList& codec)
{
    const QString movie = dir.file("silent.mp4");
    const QString sound = dir.file(codec.contains("aac") ? "sound.m4a" : "sound.wav");
    if (!test::makeColourMovie(movie, {"gray"}, 32, 32, 10, seconds)
        || !test::runFfmpeg(QStringList{"-f", "lavfi", "-i", source} + codec + QStringList{sound}))
        return {};
    return {movie, sound};
}

// The largest step from one sample to the next in [from, to) seconds.
float largestStep(const std::vector<float>& samples, double from, double to)
{
    float step = 0;
    const std::size_t end = std::min(samples.size(), std::size_t(to * 48000));
    for (std::size_t i = std::max<std::size_t>(1, std::size_t(from * 48000)); i < end; ++i)
        step = std::max(step, std::fabs(samples[i] - samples[i - 1]));
    return step;
}

// The longest stretch in [from, to) seconds where the sound is below a
// level: the peak within each 1.5 ms (more than half a period of the tone,
// so a steady tone never dips under it).
double longestQuiet(const std::vector<float>& samples, double from, double to, float level)
{
    const std::size_t window = 72;
    const std::size_t begin = std::size_t(from * 48000);
    const std::size_t end = std::min(samples.size(), std::size_t(to * 48000));
    std::size_t run = 0;
    std::size_t longest = 0;
    for (std::size_t i = begin; i + window <= end; ++i) {
        float peak = 0;
        for (std::size_t k = i; k < i + window; ++k)
            peak = std::max(peak, std::fabs(samples[k]));
        run = peak < level ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest / 48000.0;
}

// A steady tone across every kind of cut: a clip split in two, a 1x clip
// meeting a 2x clip, the 2x clip meeting a 1x clip, a plain cut, a pause's
// start and end, and the movie's start and end. No cut clicks (no step
// between two samples larger than the tone's own), none drops the sound out,
// a split does not even dip, and the sound stays where it was.
TEST(AudioMuxTest, CutsAreSilentToTheEar)
{
    test::TempDir dir;
    // At full level from its first sample, as a microphone that hears a sound when it starts.
    const auto [movie, tone] =
        movieAndSound(dir, 7.5, "aevalsrc=0.5*cos(2*PI*440*t):s=48000:d=10", {"-c:a", "aac", "-b:a", "192k"});
    ASSERT_FALSE(movie.isEmpty());
    // Output: 0–2 s at 1x (split at 1 s), 2–3 s the clip at 2x, 3–5 s at 1x,
    // a plain cut at 5 s, a pause from 6 to 6.5 s, the end at 7.5 s.
    const ExportLayout layout = ExportLayout::make(
        {{0, 1, std::nullopt}, {1, 2, std::nullopt}, {2, 4, 2.0}, {4, 6, std::nullopt}, {7, 9, std::nullopt}},
        {{8.0, 0.5}}, 0, 0);
    const QString output = dir.file("out.mp4");
    ASSERT_TRUE(muxAudio({{tone, 0, 1}}, layout, movie, output, layout.writtenDuration(), {}));
    const std::vector<float> sound = test::decodeAudioMono(output);
    ASSERT_GT(sound.size(), std::size_t(7.4 * 48000));

    const float steady = largestStep(sound, 0.5, 1.5);
    float level = 0;
    for (std::size_t i = 48000 / 2; i < 48000 * 3 / 2; ++i)
        level = std::max(level, std::fabs(sound[i]));
    ASSERT_GT(level, 0.3f);
    struct Cut {
        const char* name;
        double at;
        bool joins; // sound on both sides
    };
    for (const Cut& cut : {Cut{"start", 0.0, false}, Cut{"split", 1.0, true}, Cut{"1x to 2x", 2.0, true}, Cut{"2x to 1x", 3.0, true},
                           Cut{"plain cut", 5.0, true}, Cut{"pause start", 6.0, false},
                           Cut{"pause end", 6.5, false}, Cut{"end", 7.5, false}}) {
        SCOPED_TRACE(cut.name);
        EXPECT_LT(largestStep(sound, cut.at - 0.05, cut.at + 0.05), steady * 1.3f);
        if (cut.joins)
            EXPECT_LT(longestQuiet(sound, cut.at - 0.05, cut.at + 0.05, level / 4), 0.008);
    }
    EXPECT_EQ(longestQuiet(sound, 0.95, 1.05, level * 0.8f), 0.0);
    // The first sample starts from silence; the pause is silent and the
    // sound is back right after it.
    EXPECT_LT(std::fabs(sound[0]), level / 10);
    EXPECT_GE(longestQuiet(sound, 5.9, 6.6, level / 4), 0.49);
    EXPECT_LT(longestQuiet(sound, 6.5, 7.4, level / 4), 0.008);
    EXPECT_LT(longestQuiet(sound, 0.01, 5.95, level / 4), 0.008);
}

// A pause cuts a clip at twice the speed just after its start: the few
// milliseconds of sound before it are heard, however short.
TEST(AudioMuxTest, AShortPieceAtTwiceTheSpeedBeforeAPauseIsHeard)
{
    test::TempDir dir;
    const QString movie = dir.file("silent.mp4");
    ASSERT_TRUE(test::makeColourMovie(movie, {"gray"}, 32, 32, 10, 3.0));
    const QString tone = dir.file("tone.m4a");
    ASSERT_TRUE(test::runFfmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000:duration=4", "-c:a", "aac", tone}));
    for (const double piece : {0.01, 0.02, 0.03}) {
        SCOPED_TRACE(testing::Message() << piece * 1000 << " ms before the pause");
        // Clip 0–1 s, then clip 2–3 s at 2x with a pause of 0.5 s `piece` after its start.
        const ExportLayout layout =
            ExportLayout::make({{0, 1, std::nullopt}, {2, 3, 2.0}}, {{2 + piece, 0.5}}, 0, 0);
        const QString output = dir.file(QString("out-%1.mp4").arg(piece));
        ASSERT_TRUE(muxAudio({{tone, 0, 1}}, layout, movie, output, layout.writtenDuration(), {}));
        const std::vector<float> sound = test::decodeAudioMono(output);
        auto peak = [&](double from, double to) {
            float value = 0;
            for (std::size_t i = std::size_t(from * 48000); i < std::min(sound.size(), std::size_t(to * 48000)); ++i)
                value = std::max(value, std::fabs(sound[i]));
            return value;
        };
        const double pauseStart = 1 + piece / 2;
        EXPECT_GT(peak(1.001, pauseStart - 0.001), 0.08);
        EXPECT_LT(peak(pauseStart + 0.03, pauseStart + 0.47), 0.01);
        EXPECT_GT(peak(pauseStart + 0.52, pauseStart + 0.6), 0.08);
    }
}

// A file that names no channel layout (a mono WAV) is heard, not silence.
TEST(AudioMuxTest, AFileWithoutAChannelLayoutIsHeard)
{
    test::TempDir dir;
    const auto [movie, tone] =
        movieAndSound(dir, 2.0, "sine=frequency=1000:sample_rate=44100:duration=2", {"-c:a", "pcm_s16le"});
    ASSERT_FALSE(movie.isEmpty());
    const ExportLayout layout = ExportLayout::make({{0, 2, std::nullopt}}, {}, 0, 0);
    const QString output = dir.file("out.mp4");
    ASSERT_TRUE(muxAudio({{tone, 0, 1}}, layout, movie, output, layout.writtenDuration(), {}));
    const std::vector<float> sound = test::decodeAudioMono(output);
    ASSERT_GT(sound.size(), std::size_t(1.9 * 48000));
    float peak = 0;
    for (std::size_t i = 48000 / 2; i < 48000 * 3 / 2; ++i)
        peak = std::max(peak, std::fabs(sound[i]));
    EXPECT_GT(peak, 0.08f);
}

TEST(AudioMuxTest, UnreadableOrDamagedTrackEndsTheExportWithItsName)
{
    test::TempDir dir;
    const QString movie = dir.file("silent.mp4");
    ASSERT_TRUE(test::makeColourMovie(movie, {"gray"}, 32, 32, 10, 2.0));
    const QString good = dir.file("good.m4a");
    ASSERT_TRUE(test::makeBeepAudio(good, 2.0, {0.5, 1.5}));
    struct Case {
        QString name;
        QString path;
    };
    const std::vector<Case> cases{
        {"missing.m4a", dir.file("missing.m4a")},
        {"notes.m4a", dir.write("notes.m4a", "text")},
        {"silent.mp4", movie},  // no sound at all
        {"corrupt.m4a", test::damagePackets(good, dir.file("corrupt.m4a"), "a", [](int, int) { return true; })},
        {"damaged-middle.m4a", test::damagePackets(good, dir.file("damaged-middle.m4a"), "a", [](int index, int count) {
             return index >= count / 2 && index < count / 2 + 3;
         })},
    };
    const ExportLayout layout = ExportLayout::make({{0, 2, std::nullopt}}, {}, 0, 0);
    for (const Case& c : cases) {
        const QString output = dir.file("out.mp4");
        try {
            muxAudio({{good, 0, 1}, {c.path, 0, 1}}, layout, movie, output, 2.0, {});
            ADD_FAILURE() << "no failure for " << c.name.toStdString();
        } catch (const ExportFailure& failure) {
            EXPECT_TRUE(failure.message().startsWith(QStringLiteral("Could not read the audio file \u201C%1\u201D. (").arg(c.name)))
                << failure.message().toStdString();
        }
        EXPECT_FALSE(QFile::exists(output)) << c.name.toStdString();
        EXPECT_TRUE(QDir(dir.path()).entryList({"*-*-*.m4a"}).isEmpty()) << c.name.toStdString();
    }
}

// A microphone recording cut short by a crash (inside its last fragment)
// gives its sound up to where it stops.
TEST(AudioMuxTest, TrackCutShortEndsAtItsLastCompleteSample)
{
    test::TempDir dir;
    const QString movie = dir.file("silent.mp4");
    ASSERT_TRUE(test::makeColourMovie(movie, {"gray"}, 32, 32, 10, 3.0));
    const QString whole = dir.file("whole.m4a");
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000:duration=3", "-c:a", "aac",
                                 "-movflags", "empty_moov+default_base_moof", "-frag_duration", "500000", whole}));
    const QString cut = test::cutInsidePacket(whole, dir.file("cut.m4a"), "a", 20);
    const ExportLayout layout = ExportLayout::make({{0, 3, std::nullopt}}, {}, 0, 0);
    const QString output = dir.file("out.mp4");
    ASSERT_TRUE(muxAudio({{cut, 0, 1}}, layout, movie, output, 3.0, {}));
    const std::vector<float> sound = test::decodeAudioMono(output);
    EXPECT_NEAR(sound.size() / 48000.0, 3.0, 0.05);
    // The tone plays until about 20 AAC frames (0.43 s) before the end, then silence.
    std::size_t lastLoud = 0;
    for (std::size_t i = 0; i < sound.size(); ++i)
        if (std::fabs(sound[i]) > 0.05f)
            lastLoud = i;
    EXPECT_NEAR(lastLoud / 48000.0, 3.0 - 21 * 1024 / 48000.0, 0.06);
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
