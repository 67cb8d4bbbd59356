// The export half of the main road: a generated recording loaded into an
// editor model, split, given a pause and a zoom, exported through the export
// run with the real exporter, and the files checked with FFmpeg. Composing
// needs GL, so this runs on the test display and is skipped offscreen.

#include "ChromeTestSupport.h"
#include "chrome/ExportBackend.h"
#include "chrome/ExportPlan.h"
#include "chrome/ExportRun.h"
#include "common/TempDir.h"
#include "editor/EditorModel.h"
#include "export/MediaFixtures.h"
#include "export/VideoExporter.h"
#include "platform/desktop/AppSettings.h"
#include "common/HangLimit.h"

#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

namespace ostrel {
namespace {

// Mean absolute difference per colour byte, from 0 for equal images to 255, taken over every
// second row to halve the work. Both images are first brought to RGBA8888, so that byte i means
// the same channel in each; images of different size count as wholly different and give 255.
double meanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 255;
    double total = 0;
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888);
    for (int row = 0; row < x.height(); row += 2) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 4; ++i)
            total += std::abs(int(p[i]) - int(q[i]));
    }
    return total / (double(x.width()) * 4 * (x.height() / 2));
}

// Holds one edited recording and the real export chain. The members are initialised in the order
// declared, so the exporter must come before the backend built on it, and the backend and delivery
// before the run that takes both.
class ExportRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip or a failed ASSERT in here also keeps the test body from running, so the tests
        // can rely on a complete editor.
        if (QGuiApplication::platformName() == "offscreen")
            GTEST_SKIP() << "no X display for GL";
        recording.moviePath = dir.file("Road.mp4");
        // Moving content, so a held frame is told apart from playback.
        ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30", "-t", "3", "-c:v",
                                     "libx264", "-pix_fmt", "yuv420p", "-g", "10", recording.moviePath}));
        const QString mic = dir.file("mic.m4a");
        ASSERT_TRUE(test::makeBeepAudio(mic, 3.0, {0.5, 2.0}));

        editor.loadRecording(recording);
        // One clip covers the whole 3 s; the split then makes two of it that still add up to 3 s.
        // The pause adds 0.5 s at 1.0, which lies in the first clip, and the zoom lies wholly in
        // the second.
        editor.setClips({Clip{QUuid::createUuid(), 0, 3, std::nullopt}});
        editor.splitClip(1.5);
        ASSERT_EQ(editor.clips().size(), 2u);
        editor.setDwells({Dwell{QUuid::createUuid(), 1.0, 0.5}});
        ZoomSegment zoom;
        zoom.start = 2.0;
        zoom.end = 2.8;
        zoom.level = 1.6;
        zoom.mode = ZoomMode::Manual;
        editor.setZoomSegments({zoom});
        AudioTrack track;
        track.path = mic;
        editor.setAudioTracks({track});
        // The export folder is a stored setting that outlives a test, so one left by an earlier
        // run is dropped here.
        AppSettings::remove("exportDirectory");
    }

    // Runs an export to `name` and returns its path once written.
    QString exportAs(ExportContainer container, int fps)
    {
        ExportChoices choices;
        choices.container = container;
        choices.fps = fps;
        choices.resolution = 720;
        choices.quality = ExportQuality::Social;
        // Must be set before the export starts, because the fake save panel answers with this
        // path.
        delivery.target = dir.file("Road export." + ExportChoices::rawValue(container));
        run.exportNow(nullptr, recording, editor, videoSize, choices);
        // The real exporter finishes later, so the file is complete only once the run is no longer
        // busy. The checks are EXPECT because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(test::waitUntil([&] { return !run.busy(); }));
        EXPECT_FALSE(run.errorMessage()) << run.errorMessage().value_or("").toStdString();
        return *delivery.target;
    }

    // Asks the export plan for the length of the editor's present clips and pauses, so the files
    // are measured against the plan and not against a fixed number.
    double timelineSeconds() const { return ExportPlan::outputDuration(editor.clips(), editor.activeDwells()); }

    test::TempDir dir;
    Recording recording;
    EditorModel editor;
    VideoExporter exporter;
    VideoExporterBackend backend{exporter};
    test::FakeExportDelivery delivery;
    ExportRun run{backend, delivery};
    QSizeF videoSize{320, 240};
};

TEST_F(ExportRoadTest, Mp4HoldsThePauseAndKeepsTheSound)
{
    const QString path = exportAs(ExportContainer::Mp4, 30);
    ASSERT_EQ(delivery.revealed, std::vector<QString>{path});
    const test::MediaProbe probe = test::probe(path);
    ASSERT_TRUE(probe.video);
    ASSERT_TRUE(probe.audio);
    EXPECT_EQ(probe.video->codec, "h264");
    // The length may be off by one frame at 30 fps; the tiny extra term absorbs floating-point
    // rounding.
    EXPECT_NEAR(probe.video->durationSeconds, timelineSeconds(), 1.0 / 30 + 1e-6);

    const auto frames = test::decodeVideo(path);
    // The 3 s of recording alone make 90 frames at 30 fps, so only a film lengthened by the pause
    // has more.
    ASSERT_GT(frames.size(), 90u);
    std::vector<QImage> held;
    QImage before;
    QImage earlier;
    for (const auto& [time, image] : frames) {
        // The pause runs from 1.0 to 1.5. The window stays 0.04 s inside both ends, a little more
        // than one frame, so no moving frame slips in; its 0.42 s hold about 12 frames.
        if (time > 1.04 && time < 1.46)
            held.push_back(image);
        // Half the frame spacing at 30 fps is 0.0167 s, so this reach finds a frame even if none
        // falls exactly on the wanted time.
        if (std::abs(time - 0.5) < 0.017)
            earlier = image;
        if (std::abs(time - 0.9) < 0.017)
            before = image;
    }
    ASSERT_GE(held.size(), 10u);
    // Each frame is compared with the first held one, not with its neighbour, so a slow drift
    // would show as well. The limit leaves room for encoder noise.
    for (const QImage& image : held)
        EXPECT_LT(meanDifference(held.front(), image), 1.0);
    ASSERT_FALSE(earlier.isNull());
    ASSERT_FALSE(before.isNull());
    EXPECT_GT(meanDifference(earlier, before), 2.0) << "the recording moves outside the pause";
}

TEST_F(ExportRoadTest, GifAndTransparentMov)
{
    const QString gif = exportAs(ExportContainer::Gif, 15);
    const test::MediaProbe gifProbe = test::probe(gif);
    ASSERT_TRUE(gifProbe.video);
    EXPECT_EQ(gifProbe.video->codec, "gif");
    EXPECT_FALSE(gifProbe.audio);
    // GIF counts frame delays in whole hundredths of a second, so 1/15 s cannot be stored exactly
    // and the tolerance is wider than one frame.
    EXPECT_NEAR(gifProbe.durationSeconds, timelineSeconds(), 1.0 / 15 + 0.011);
    EXPECT_FALSE(test::decodeVideo(gif).empty());

    // Without a background the MOV export switches to ProRes 4444, so this has to precede the
    // second export.
    editor.setBgType(BackgroundType::None);
    const QString mov = exportAs(ExportContainer::Mov, 30);
    const test::MediaProbe movProbe = test::probe(mov);
    ASSERT_TRUE(movProbe.video);
    ASSERT_TRUE(movProbe.audio);
    EXPECT_EQ(movProbe.video->codec, "prores");
    EXPECT_TRUE(movProbe.video->pixelFormat.contains("yuva")) << movProbe.video->pixelFormat.toStdString();
    // Tools that trust the stream's tag see ProRes 4444, which carries alpha.
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                              "stream=codec_tag_string,profile", "-of", "default=noprint_wrappers=1", mov});
    ASSERT_TRUE(ffprobe.waitForFinished(test::hangLimitMs()));
    const QString tags = QString::fromUtf8(ffprobe.readAllStandardOutput());
    EXPECT_TRUE(tags.contains("codec_tag_string=ap4h")) << tags.toStdString();
    EXPECT_TRUE(tags.contains("profile=4444")) << tags.toStdString();
    EXPECT_NEAR(movProbe.video->durationSeconds, timelineSeconds(), 1.0 / 30 + 1e-6);
    // The corner lies outside the card: transparent.
    const auto frames = test::decodeVideo(mov);
    ASSERT_FALSE(frames.empty());
    // Below 16 of 255 rather than exactly 0, since the codec is lossy.
    EXPECT_LT(qAlpha(frames.front().second.pixel(1, 1)), 16);
}

} // namespace
} // namespace ostrel
