// Exports composed on the GPU (Mesa under Xvfb): the picture through the
// compositor, and a transparent canvas kept as ProRes alpha. Skipped without
// an X display (Qt's offscreen platform has no GL).

#include "DeviceThreadRun.h"
#include "ExportWait.h"
#include "MediaFixtures.h"
#include "common/TempDir.h"
#include "compose/support/ComposerFixture.h"
#include "export/ExportPipeline.h"
#include "export/GpuFrameRenderer.h"
#include "export/VideoExporter.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

Clip clipOf(double start, double end)
{
    Clip clip;
    clip.start = start;
    clip.end = end;
    return clip;
}

// A small card in the middle of a clear canvas.
class InsetCard : public ExportSceneBuilder {
public:
    InsetCard(QSize canvas, QSize video)
    {
        const float w = float(canvas.width());
        const float h = float(canvas.height());
        uniforms_.canvasSize = {w, h};
        uniforms_.frameCenter = {w / 2, h / 2};
        uniforms_.frameHalfSize = {w / 4, h / 4};
        uniforms_.focus = {w / 2, h / 2};
        uniforms_.cropSize = {1, 1};
        uniforms_.videoSize = {float(video.width()), float(video.height())};
        uniforms_.bgNone = 1;
    }
    GlCompositor::Sample scene(double, std::optional<double>, std::optional<double>) override
    {
        return {uniforms_, {}, 0};
    }
    bool motionBlurred(double) const override { return false; }
    GpuTextureRef background() const override { return {}; }

private:
    Uniforms uniforms_;
};

class GpuExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() == "offscreen")
            GTEST_SKIP() << "no X display for GL";
        recording = dir.file("recording.mp4");
        ASSERT_TRUE(test::makeColourMovie(recording, {"red", "blue", "green"}, 64, 48, 30, 3.0));
        settings.canvasSize = QSizeF(64, 48);
        settings.fps = 30;
        settings.clips = {clipOf(1, 3)};
    }

    // Runs a movie export with the exporter's own GPU set-up; its result
    // (see waitForExport).
    std::optional<bool> exportAndWait(VideoExporter& exporter, const QString& output)
    {
        exporter.exportMovie(recording, output, settings);
        return test::waitForExport(exporter);
    }

    test::TempDir dir;
    QString recording;
    ExportSettings settings;
};

TEST_F(GpuExportTest, ExporterComposesOnTheGpu)
{
    VideoExporter exporter;
    const QString output = dir.file("gpu.mp4");
    ASSERT_EQ(exportAndWait(exporter, output), true) << exporter.errorMessage().value_or("").toStdString();
    const auto frames = test::decodeVideo(output);
    ASSERT_EQ(frames.size(), 60u);
    const QColor first = frames[0].second.pixelColor(32, 24);
    EXPECT_GT(first.blue(), 200);
    EXPECT_LT(first.red(), 40);
    const QColor later = frames[45].second.pixelColor(10, 10);
    EXPECT_GT(later.green(), 100);
    EXPECT_LT(later.blue(), 40);
}

TEST_F(GpuExportTest, TheComposerLookAndItsEnterHold)
{
    // A padded card on a green background, faded in over a 0.5 s hold.
    FrameComposer composer;
    composer.canvasSize = QSizeF(64, 48);
    composer.videoSize = QSizeF(64, 48);
    composer.clips = settings.clips;
    composer.bgTop = composer.bgBottom = {0, 1, 0, 1};
    composer.paddingFraction = 0.1;
    composer.enterHold = true;
    composer.enterAnimation = CardAnimationType::Fade;
    composer.enterDuration = 0.5;
    settings.composer = composer;
    VideoExporter exporter;
    const QString output = dir.file("look.mp4");
    ASSERT_EQ(exportAndWait(exporter, output), true) << exporter.errorMessage().value_or("").toStdString();
    const auto frames = test::decodeVideo(output);
    ASSERT_EQ(frames.size(), 15u + 60u);
    // The padding shows the background; the card fades in during the hold.
    const QColor corner = frames[30].second.pixelColor(1, 1);
    EXPECT_GT(corner.green(), 200);
    EXPECT_LT(corner.red(), 40);
    const QColor fading = frames[3].second.pixelColor(32, 24);
    const QColor shown = frames[15].second.pixelColor(32, 24);
    EXPECT_GT(shown.blue(), 200);
    EXPECT_LT(fading.blue(), shown.blue() - 40);
}

// An annotation on the video's bottom edge (as far as the editor's drag
// takes it) is exported with its whole chip, the half below the card over
// the padding's green, as the preview shows it.
TEST_F(GpuExportTest, AnAnnotationOnTheVideosEdgeKeepsItsWholeChip)
{
    settings.canvasSize = QSizeF(320, 240);
    FrameComposer composer;
    composer.canvasSize = settings.canvasSize;
    composer.videoSize = QSizeF(64, 48);
    composer.clips = settings.clips;
    composer.bgTop = composer.bgBottom = {0, 1, 0, 1};
    composer.paddingFraction = 0.1;
    composer.annotations = {test::largeAnnotationAt({0.5, 1.0})};
    settings.composer = composer;
    VideoExporter exporter;
    const QString output = dir.file("edge.mp4");
    ASSERT_EQ(exportAndWait(exporter, output), true) << exporter.errorMessage().value_or("").toStdString();
    const auto frames = test::decodeVideo(output);
    ASSERT_EQ(frames.size(), 60u);
    const std::optional<QPointF> anchor = composer.annotationAnchorPoint(0.5, 1.0, 2.0);
    ASSERT_TRUE(anchor);
    const QPoint below = anchor->toPoint() + QPoint(0, 4);
    const QImage& frame = frames[30].second;
    EXPECT_LT(frame.pixelColor(below).green(), 180) << "the chip's lower half is cut at the card";
    EXPECT_GT(frame.pixelColor(4, below.y()).green(), 200) << "the padding beside it";
}

// A zoom composed with motion blur: every frame written moves the progress
// on, and a blurred frame, which draws eight scenes, moves it eight times as
// far as a plain one, so the costly stretch does not hold it on one figure.
TEST_F(GpuExportTest, ProgressMovesWithTheWorkOfEachFrame)
{
    FrameComposer composer;
    composer.canvasSize = QSizeF(64, 48);
    composer.videoSize = QSizeF(64, 48);
    composer.clips = settings.clips;
    composer.paddingFraction = 0.1;
    composer.motionBlur = true;
    ZoomSegment zoom;
    zoom.start = 1.6;
    zoom.end = 2.4;
    zoom.level = 2.0;
    composer.cameraTrack = std::make_shared<const CameraTrack>(std::vector<ZoomSegment>{zoom}, 2.0, nullptr, 3.0,
                                                               [](QPointF point) { return point; });
    settings.composer = composer;
    VideoExporter exporter;
    std::vector<double> reported;
    QObject::connect(&exporter, &VideoExporter::progressChanged, [&](double value) { reported.push_back(value); });
    ASSERT_EQ(exportAndWait(exporter, dir.file("zoom.mp4")), true) << exporter.errorMessage().value_or("").toStdString();
    QCoreApplication::processEvents();

    // The first frame reports 0, as the export starts; each later one and the end a value of its own.
    ASSERT_EQ(reported.size(), 60u);
    EXPECT_EQ(reported.back(), 1.0);
    std::vector<double> steps; // what frame o added, o = 0 … 58
    for (std::size_t i = 0; i + 1 < reported.size(); ++i) {
        ASSERT_GT(reported[i], i ? reported[i - 1] : 0.0) << i;
        steps.push_back(reported[i] - (i ? reported[i - 1] : 0.0));
    }
    const double plain = steps.front();
    int blurred = 0;
    for (std::size_t o = 0; o < steps.size(); ++o) {
        const double t = 1.0 + double(o) / 30;
        const bool blurs = composer.motionAmount(t, 1.0 / 30) > 1.0f;
        blurred += blurs;
        EXPECT_NEAR(steps[o], blurs ? 8 * plain : plain, plain * 1e-6) << "frame " << o;
    }
    EXPECT_GT(blurred, 0);
    EXPECT_LT(blurred, 30);
}

TEST_F(GpuExportTest, TransparentCanvasBecomesProResAlpha)
{
    settings.codec = ExportCodec::ProRes4444;
    settings.fileType = ExportFileType::Mov;
    settings.clips = {clipOf(0, 0.5)};
    const QString output = dir.file("alpha.mov");
    // The device is made here (the GUI thread) and moved to the exporting thread.
    std::shared_ptr<GpuDevice> device = GpuDevice::createOffscreen();
    ASSERT_TRUE(device);
    const std::exception_ptr failure = test::runOnDeviceThread(std::move(device), [&](const auto& gpu) {
        ExportPipeline::run(
            recording, output, settings,
            [&](const ExportRenderSize& size) {
                return GpuFrameRenderer::create(gpu, size.canvas, 30, [&](GlCompositor&) {
                    return std::make_unique<InsetCard>(size.canvas, size.video);
                });
            },
            [](double) {}, {});
    });
    ASSERT_FALSE(failure);
    const test::MediaProbe probe = test::probe(output);
    ASSERT_TRUE(probe.video);
    EXPECT_EQ(probe.video->codec, "prores");
    const auto frames = test::decodeVideo(output);
    ASSERT_EQ(frames.size(), 15u);
    EXPECT_LT(frames[0].second.pixelColor(2, 2).alpha(), 5);
    const QColor centre = frames[0].second.pixelColor(32, 24);
    EXPECT_GT(centre.alpha(), 250);
    EXPECT_GT(centre.red(), 200);
}

} // namespace
} // namespace ostrel
