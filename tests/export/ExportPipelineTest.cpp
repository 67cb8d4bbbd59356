// The pipeline end to end with FFmpeg on generated recordings and a plain
// CPU renderer: what the movie holds, where its sound lies, each error, and
// that the destination changes only when an export completes.

#include "MediaFixtures.h"
#include "PlainRenderer.h"
#include "RefusedThreadStart.h"
#include "common/DamagedMedia.h"
#include "common/TempDir.h"
#include "export/ExportError.h"
#include "export/ExportPipeline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <system_error>

namespace ostrel {
namespace {

Clip clip(double start, double end)
{
    Clip clip;
    clip.start = start;
    clip.end = end;
    return clip;
}

class ExportPipelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        recording = dir.file("recording.mp4");
        // 1 s each: red, blue, green, yellow.
        ASSERT_TRUE(test::makeColourMovie(recording, {"red", "blue", "green", "yellow"}, 64, 48, 30, 4.0));
        settings.canvasSize = QSizeF(32.9, 24.2);
        settings.fps = 30;
        settings.clips = {clip(1, 3)};
    }

    void exportTo(const QString& output, const CancelToken& cancel = {})
    {
        ExportPipeline::run(recording, output, settings, test::PlainRenderer::factory(),
                            [this](double value) { progress.push_back(value); }, cancel);
    }

    // The card faded in and out in holds of their own.
    void holdTheCard(double enterSeconds, double exitSeconds)
    {
        settings.composer.emplace();
        settings.composer->enterHold = settings.composer->exitHold = true;
        settings.composer->enterAnimation = settings.composer->exitAnimation = CardAnimationType::Fade;
        settings.composer->enterDuration = enterSeconds;
        settings.composer->exitDuration = exitSeconds;
    }

    QString failureOf(const QString& output)
    {
        try {
            exportTo(output);
        } catch (const ExportFailure& failure) {
            return failure.message();
        }
        return {};
    }

    test::TempDir dir;
    QString recording;
    ExportSettings settings;
    std::vector<double> progress;
};

QColor colourAt(const std::vector<std::pair<double, QImage>>& frames, std::size_t index)
{
    return frames.at(index).second.pixelColor(frames[index].second.width() / 2, frames[index].second.height() / 2);
}

TEST_F(ExportPipelineTest, GridExportOfAClipRange)
{
    const QString output = dir.file("clip.mp4");
    exportTo(output);
    const test::MediaProbe probe = test::probe(output);
    ASSERT_TRUE(probe.video);
    EXPECT_EQ(probe.video->codec, "h264");
    EXPECT_EQ(probe.video->width, 32);
    EXPECT_EQ(probe.video->height, 24);
    EXPECT_EQ(probe.video->packets, 60);
    EXPECT_DOUBLE_EQ(probe.video->averageFrameRate, 30);
    EXPECT_FALSE(probe.audio);
    const auto frames = test::decodeVideo(output);
    ASSERT_EQ(frames.size(), 60u);
    EXPECT_GT(colourAt(frames, 0).blue(), 200);
    EXPECT_GT(colourAt(frames, 45).green(), 100);
    EXPECT_LT(colourAt(frames, 45).red(), 60);
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2u);
}

// A movie exported at N frames a second is N frames a second as players
// read it, whatever the edit: every packet a frame long at k ÷ N, the
// stream's rates N/1, and nearest(length × N) frames. Here across a 1x→2x
// and a 2x→1x clip edge, with an intro hold, a pause of no whole number of
// frames and sound, in both containers.
TEST_F(ExportPipelineTest, MoviesHaveAConstantFrameRate)
{
    ASSERT_TRUE(test::makeColourMovie(recording, {"red", "blue", "green", "yellow"}, 64, 48, 60, 4.0));
    const QString sound = dir.file("mic.m4a");
    ASSERT_TRUE(test::makeBeepAudio(sound, 4.0, {1.5, 2.5}));
    Clip doubled = clip(1, 3);
    doubled.speed = 2;
    struct Case {
        const char* name;
        ExportFileType fileType;
        int fps;
        bool held;
        long long frames;
    };
    // 1 + 1 + 1 s of clips; held: + 0.5 s intro + 0.26 s pause + 0.3 s exit.
    for (const Case& c : {Case{"MP4 at 60", ExportFileType::Mp4, 60, false, 180},
                          Case{"MOV at 60, held", ExportFileType::Mov, 60, true, 244},
                          Case{"MP4 at 30, held", ExportFileType::Mp4, 30, true, 122},
                          Case{"MOV at 24", ExportFileType::Mov, 24, false, 72}}) {
        SCOPED_TRACE(c.name);
        settings.fps = c.fps;
        settings.fileType = c.fileType;
        settings.clips = {clip(0, 1), doubled, clip(3, 4)};
        settings.audioTracks = {{sound, 0, 1}};
        settings.dwells.clear();
        settings.composer.reset();
        if (c.held) {
            Dwell dwell;
            dwell.time = 3.5;
            dwell.duration = 0.26;
            settings.dwells = {dwell};
            holdTheCard(0.5, 0.3);
        }
        const QString output = dir.file(c.fileType == ExportFileType::Mov ? "constant.mov" : "constant.mp4");
        exportTo(output);
        const std::optional<test::VideoTiming> timing = test::probeVideoTiming(output);
        ASSERT_TRUE(timing);
        const QString rate = QStringLiteral("%1/1").arg(c.fps);
        EXPECT_EQ(timing->averageFrameRate, rate);
        EXPECT_EQ(timing->realFrameRate, rate);
        EXPECT_EQ(timing->frames, c.frames);
        ASSERT_EQ((long long)timing->packets.size(), c.frames);
        // One frame in the stream's time base, which must hold it exactly.
        const long long ticks = timing->timeBaseDenominator / c.fps;
        ASSERT_EQ(timing->timeBaseNumerator, 1);
        ASSERT_EQ(ticks * c.fps, timing->timeBaseDenominator);
        const long long first = timing->packets.front().first;
        for (std::size_t k = 0; k < timing->packets.size(); ++k) {
            ASSERT_EQ(timing->packets[k].first - first, (long long)k * ticks) << "packet " << k;
            ASSERT_EQ(timing->packets[k].second, ticks) << "packet " << k;
        }
    }
}

TEST_F(ExportPipelineTest, HoldsDwellsAndSoundStayTogether)
{
    const QString sound = dir.file("mic.m4a");
    ASSERT_TRUE(test::makeBeepAudio(sound, 4.0, {1.5, 2.5}));
    settings.clips = {clip(2, 3), clip(1, 2)};
    Dwell dwell;
    dwell.time = 2.0;
    dwell.duration = 0.5;
    settings.dwells = {dwell};
    holdTheCard(0.5, 0.5);
    settings.audioTracks = {{sound, 0, 1}};
    settings.fileType = ExportFileType::Mov;
    const QString output = dir.file("held.mov");
    exportTo(output);

    const test::MediaProbe probe = test::probe(output);
    ASSERT_TRUE(probe.video);
    ASSERT_TRUE(probe.audio);
    // 15 enter + 60 clip + 15 dwell + 15 exit frames.
    EXPECT_EQ(probe.video->packets, 105);
    const auto frames = test::decodeVideo(output);
    ASSERT_EQ(frames.size(), 105u);
    EXPECT_NEAR(frames[15].first, 0.5, 0.002);  // first clip frame after the enter hold
    EXPECT_GT(colourAt(frames, 15).blue(), 200);
    // The dwell freezes the first green frame (t = 2.0) at 1.5 s for 0.5 s.
    EXPECT_NEAR(frames[45].first, 1.5, 0.002);
    EXPECT_GT(colourAt(frames, 45).green(), 100);
    EXPECT_NEAR(frames[60].first, 2.0, 0.002);
    // Beeps at recording 1.5 and 2.5 land at 0.5 + 0.5 and 0.5 + 1.5 + 0.5.
    const std::vector<double> found = test::onsets(test::decodeAudioMono(output));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(found[0], 1.0, 0.03);
    EXPECT_NEAR(found[1], 2.5, 0.03);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3u);
}

// A recording whose frames lie far apart (a screen that changes now and
// then) ends with a gap: the export lasts to the clip's end all the same.
TEST_F(ExportPipelineTest, AnIdleEndLastsToTheClipsEnd)
{
    // A frame every 0.25 s; the movie lasts 4 s, its last frame starts at 3.75.
    ASSERT_TRUE(test::makeColourMovie(recording, {"red", "blue", "green", "yellow"}, 64, 48, 4, 4.0));
    settings.clips = {clip(0, 4)};
    Dwell dwell;
    dwell.time = 1.0;
    dwell.duration = 0.5;
    settings.dwells = {dwell};
    const QString output = dir.file("idle.mp4");
    exportTo(output);
    const test::MediaProbe probe = test::probe(output);
    ASSERT_TRUE(probe.video);
    EXPECT_NEAR(probe.video->durationSeconds, 4.5, 1.0 / 30 / 2 + 1e-6);
    const auto frames = test::decodeVideo(output);
    ASSERT_FALSE(frames.empty());
    EXPECT_GT(colourAt(frames, frames.size() - 1).red(), 200); // still the last frame's yellow
    EXPECT_GT(colourAt(frames, frames.size() - 1).green(), 200);
}

TEST_F(ExportPipelineTest, ErrorsLeaveTheDestinationAlone)
{
    const QString output = dir.file("keep.mp4");
    dir.write("keep.mp4", "previous export");
    settings.clips = {clip(1, 1.02), clip(2, 2.025)};
    EXPECT_EQ(failureOf(output), "The clip range is empty.");
    settings.clips = {clip(10, 12)}; // beyond the recording: no frame
    EXPECT_EQ(failureOf(output), "Could not read the recording.");
    const QString sound = dir.file("sound.m4a");
    ASSERT_TRUE(test::makeBeepAudio(sound, 1.0, {0.5}));
    recording = sound;
    EXPECT_EQ(failureOf(output), "The file has no video track.");
    recording = dir.write("garbage.mp4", QByteArray(4000, 'x'));
    EXPECT_EQ(failureOf(output), "Could not read the recording.");
    EXPECT_EQ(test::readAll(output), "previous export");
    EXPECT_EQ(QDir(dir.path()).entryList({"*.mp4", "*.m4a", "*.mov"}, QDir::Files).size(), 4u);
}

// A packet the decoder rejects in the middle of the range is damage, not a
// reason to hold the frame before it.
TEST_F(ExportPipelineTest, DamageInTheRecordingEndsWithAClearError)
{
    recording = test::damagePackets(recording, dir.file("damaged.mp4"), "v", [](int index, int) { return index == 64; });
    settings.clips = {clip(0, 4)};
    const QString output = dir.file("keep.mp4");
    dir.write("keep.mp4", "previous export");
    EXPECT_EQ(failureOf(output), "Could not read the recording. (Invalid data found when processing input)");
    EXPECT_EQ(test::readAll(output), "previous export");
}

// A recording cut short by a crash, inside its last fragment, exports up to
// its last complete frame.
TEST_F(ExportPipelineTest, RecordingCutShortExportsUpToItsLastCompleteFrame)
{
    const QString fragmented = dir.file("fragmented.mov");
    ASSERT_TRUE(test::runFfmpeg({"-i", recording, "-c", "copy", "-movflags", "frag_keyframe+empty_moov+default_base_moof",
                                 fragmented}));
    // 120 frames without reordering; the file stops inside frame 114.
    recording = test::cutInsidePacket(fragmented, dir.file("cut.mov"), "v", 5);
    settings.clips = {clip(0, 4)};
    const QString output = dir.file("cut-export.mp4");
    exportTo(output);
    const auto frames = test::decodeVideo(output);
    ASSERT_GE(frames.size(), 114u);
    EXPECT_LE(frames.size(), 120u);
    EXPECT_NEAR(frames[113].first, 113 / 30.0, 0.002);
    const QColor last = colourAt(frames, frames.size() - 1);
    EXPECT_GT(last.red(), 200);
    EXPECT_GT(last.green(), 200);  // yellow, the last second's colour
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
}

// A recording killed before its first fragment was on disk whole holds no
// picture: the export says so and leaves the destination alone.
TEST_F(ExportPipelineTest, ARecordingWithoutAPictureSaysSo)
{
    settings.clips = {clip(0, 4)};
    const QString output = dir.file("keep.mp4");
    dir.write("keep.mp4", "previous export");
    const QString original = recording;
    for (const bool keepFragmentIndex : {false, true}) {
        SCOPED_TRACE(keepFragmentIndex ? "the first fragment's index without its data" : "the header alone");
        recording = test::killedBeforeItsFirstFragment(original, dir.file(QStringLiteral("killed-%1.mov").arg(keepFragmentIndex)),
                                                       keepFragmentIndex);
        EXPECT_EQ(failureOf(output),
                  "The movie holds no pictures: the recording was cut short before a picture was saved.");
        EXPECT_EQ(test::readAll(output), "previous export");
    }
}

// A movie whose index lists more than the file holds (a copy broken off at
// 60 %) fails where its data runs out, instead of holding its last frame.
TEST_F(ExportPipelineTest, AnInterruptedCopyFailsWithAClearError)
{
    recording = test::interruptedCopy(recording, dir.file("interrupted.mp4"), 0.6);
    settings.clips = {clip(0, 4)};
    const QString output = dir.file("keep.mp4");
    dir.write("keep.mp4", "previous export");
    EXPECT_EQ(failureOf(output),
              "Could not read the recording. (The file ends before the data its index lists: it was cut short)");
    EXPECT_EQ(test::readAll(output), "previous export");
}

TEST_F(ExportPipelineTest, ATimelineTheMovieCannotFillFails)
{
    const QString output = dir.file("keep.mp4");
    dir.write("keep.mp4", "previous export");
    const QString endless = "The video's length can't be worked out: a clip speed, pause or animation length is "
                            "out of range.";
    const double huge = 1e308;
    struct Case {
        const char* name;
        std::function<void(ExportSettings&)> craft;
        QString failure; // a prefix of the message
    };
    const std::vector<Case> cases{
        {"endless pause", [&](ExportSettings& s) { s.dwells = {Dwell{QUuid::createUuid(), 2, huge}}; }, endless},
        {"endless hold",
         [&](ExportSettings& s) {
             s.composer.emplace();
             s.composer->enterHold = true;
             s.composer->enterAnimation = CardAnimationType::Fade;
             s.composer->enterDuration = huge;
         },
         endless},
        {"endless clip", [&](ExportSettings& s) { s.clips = {clip(1, huge)}; }, endless},
        {"clip far past the recording",
         [&](ExportSettings& s) {
             s.clips = {clip(1, 20)};
             s.dwells = {Dwell{QUuid::createUuid(), 2, 0.5}};
         },
         "The clips run to 20.0 s, but the recording ends at 4.0 s."},
        // Clamped to a day on read, a crafted project's clips would have the
        // export fill hours of frames before it failed.
        {"clips of a day over a short recording",
         [&](ExportSettings& s) {
             Clip doubled = clip(0, 86400);
             doubled.speed = 2;
             s.clips = {clip(0, 86400), doubled};
         },
         "The clips run to 86400.0 s, but the recording ends at 4.0 s."},
    };
    for (const Case& c : cases) {
        settings = ExportSettings{};
        settings.canvasSize = QSizeF(32, 24);
        settings.fps = 30;
        settings.clips = {clip(1, 3)};
        c.craft(settings);
        progress.clear();
        const QString failure = failureOf(output);
        EXPECT_TRUE(failure.startsWith(c.failure)) << c.name << ": " << failure.toStdString();
        // Refused before a frame was made.
        EXPECT_TRUE(progress.empty()) << c.name;
    }
    EXPECT_EQ(test::readAll(output), "previous export");

    // A clip a little longer than the recording (its last frames lost to a
    // crash) still exports what there is.
    settings = ExportSettings{};
    settings.canvasSize = QSizeF(32, 24);
    settings.fps = 30;
    settings.clips = {clip(2, 5)};
    settings.dwells = {Dwell{QUuid::createUuid(), 3, 0.5}};
    EXPECT_EQ(failureOf(output), QString());
    EXPECT_NEAR(test::probe(output).video->packets, 75, 1);
}

TEST_F(ExportPipelineTest, AFailedReplaceIsAnError)
{
    // A folder in the destination's place cannot be replaced by the movie.
    const QString output = dir.file("taken.mp4");
    ASSERT_TRUE(QDir(dir.path()).mkpath("taken.mp4/inside"));
    EXPECT_EQ(failureOf(output), "Couldn't write the export file.");
    EXPECT_TRUE(QFileInfo(output).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"recording.mp4"});
}

TEST_F(ExportPipelineTest, CancellationKeepsTheOldFile)
{
    const QString output = dir.file("keep.mp4");
    dir.write("keep.mp4", "previous export");
    CancelToken cancel;
    int reports = 0;
    EXPECT_THROW(ExportPipeline::run(recording, output, settings, test::PlainRenderer::factory(),
                                     [&](double) {
                                         if (++reports == 5)
                                             cancel.cancel();
                                     },
                                     cancel),
                 ExportCancelled);
    EXPECT_EQ(test::readAll(output), "previous export");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2u);
}

// The pipeline's second thread (the encoder's) finds no room for its stack
// while the first (the decoder's) already runs and fills its queue: the
// export ends with that failure rather than wait for the queue for good, and
// leaves the destination as it was.
TEST_F(ExportPipelineTest, AThreadThatCannotStartEndsTheExport)
{
    const QString output = dir.file("keep.mp4");
    dir.write("keep.mp4", "previous export");
    const test::RefusedThreadStart refusal(1);
    try {
        exportTo(output);
        ADD_FAILURE() << "the export went on without its encoding thread";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::resource_unavailable_try_again);
    }
    EXPECT_TRUE(refusal.refused());
    EXPECT_EQ(test::readAll(output), "previous export");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"keep.mp4", "recording.mp4"}));
}

} // namespace
} // namespace ostrel
