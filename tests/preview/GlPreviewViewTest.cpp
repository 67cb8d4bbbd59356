// The live preview widget under Xvfb: a decoded picture of a known colour
// reaches the widget's framebuffer through the YUV upload and the compositor,
// a transparent background leaves the canvas around the card clear, and the
// camera, pause and first-frame rules hold; the GL driver's warm-up on a
// worker leaves this thread's GL working.
#include "preview/GlPreviewView.h"

#include "common/BuildFolder.h"
#include "common/EventLoopWait.h"
#include "common/TempDir.h"
#include "compose/support/ComposerFixture.h"
#include "preview/GlDriverWarmup.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using test::waitUntil;

const QColor fixtureColour(48, 96, 192);
constexpr int fixtureWidth = 320;
constexpr int fixtureHeight = 180;

class GlPreviewViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "no X display: the preview needs Xvfb";
    }

    // One second of one colour, 4:2:0 video range BT.709, as the recorder writes.
    QString makeFixture()
    {
        const QString path = dir_.file("colour.mp4");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg",
                     {"-v", "error", "-y", "-f", "lavfi", "-i",
                      QStringLiteral("color=c=0x%1:s=%2x%3:r=30:d=1")
                          .arg(fixtureColour.rgb() & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                          .arg(fixtureWidth)
                          .arg(fixtureHeight),
                      "-vf", "scale=out_color_matrix=bt709:out_range=tv", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                      "-colorspace", "bt709", "-color_range", "tv", path});
        EXPECT_TRUE(ffmpeg.waitForFinished(test::hangLimitMs()) && ffmpeg.exitCode() == 0)
            << ffmpeg.readAllStandardError().toStdString();
        return path;
    }

    bool load(player::MediaPlayer& player)
    {
        auto opened = player::MediaItem::open(makeFixture());
        if (!std::holds_alternative<player::MediaItemPtr>(opened))
            return false;
        player.replaceItem(std::get<player::MediaItemPtr>(opened));
        return waitUntil([&] { return !player.currentFrame().isNull(); });
    }

    static PreviewEditor editor(BackgroundType type, double padding)
    {
        PreviewEditor editor;
        editor.state = [type] {
            PreviewEditorState state;
            state.bgType = type;
            state.bgColor = QColor(255, 0, 0);
            return state;
        };
        // One clip for the editor's life, as a document keeps it.
        const QUuid clip = QUuid::createUuid();
        editor.makeComposer = [type, padding, clip](QSizeF canvas, QSizeF video) {
            FrameComposer composer = test::plainComposer(canvas, video);
            composer.clips.front().id = clip;
            composer.videoP3ToSrgb = false;
            composer.paddingFraction = padding;
            composer.bgTransparent = type == BackgroundType::None;
            composer.bgTop = composer.bgBottom = {1, 0, 0, 1};
            return composer;
        };
        return editor;
    }

    static bool near(QColor a, QColor b, int tolerance = 6)
    {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
               && std::abs(a.blue() - b.blue()) <= tolerance;
    }

    // The picture once the view has drawn and rests.
    static QImage grabSettled(GlPreviewView& view)
    {
        view.resize(fixtureWidth, fixtureHeight);
        view.show();
        EXPECT_TRUE(waitUntil([&] { return view.window()->windowHandle() && view.window()->windowHandle()->isExposed(); }));
        EXPECT_TRUE(waitUntil(
            [&] { return view.coordinator() && view.coordinator()->frameCount() > 0 && !view.isWatching(); }));
        return view.grabFramebuffer();
    }

    test::TempDir dir_;
};

TEST_F(GlPreviewViewTest, ShowsTheDecodedPictureEdgeToEdge)
{
    player::MediaPlayer player;
    ASSERT_TRUE(load(player));
    GlPreviewView view(&player, nullptr, editor(BackgroundType::Color, 0));
    const QImage image = grabSettled(view);
    ASSERT_NE(view.coordinator(), nullptr);
    EXPECT_EQ(view.coordinator()->videoSize(), QSize(fixtureWidth, fixtureHeight));
    EXPECT_TRUE(view.isLayerOpaque());
    for (QPoint at : {QPoint(160, 90), QPoint(20, 20), QPoint(300, 160)})
        EXPECT_TRUE(near(image.pixelColor(at), fixtureColour)) << at.x() << "," << at.y() << " "
                                                               << image.pixelColor(at).name().toStdString();
}

TEST_F(GlPreviewViewTest, TransparentBackgroundLeavesTheCanvasClear)
{
    player::MediaPlayer player;
    ASSERT_TRUE(load(player));
    GlPreviewView view(&player, nullptr, editor(BackgroundType::None, 0.15));
    const QImage image = grabSettled(view);
    EXPECT_FALSE(view.isLayerOpaque());
    EXPECT_EQ(view.coordinator()->viewClear().alpha(), 0);
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);
    EXPECT_TRUE(near(image.pixelColor(160, 90), fixtureColour));
}

// An annotation dragged down to the video's bottom edge (as far as a drag
// takes its anchor) shows its whole chip: the half below the card lies over
// the padding's red, not cut off at the card.
TEST_F(GlPreviewViewTest, AnAnnotationOnTheVideosEdgeShowsItsWholeChip)
{
    player::MediaPlayer player;
    ASSERT_TRUE(load(player));
    PreviewEditor annotated = editor(BackgroundType::Color, 0.2);
    // One annotation for the editor's life, as a document keeps it.
    const QUuid id = QUuid::createUuid();
    annotated.makeComposer = [plain = annotated.makeComposer, id](QSizeF canvas, QSizeF video) {
        FrameComposer composer = plain(canvas, video);
        composer.annotations = {test::largeAnnotationAt({0.5, 1.0}, id)};
        return composer;
    };
    GlPreviewView view(&player, nullptr, annotated);
    const QImage image = grabSettled(view);
    const FrameComposer composer = annotated.makeComposer(QSizeF(image.size()), QSizeF(fixtureWidth, fixtureHeight));
    const std::optional<QPointF> anchor = composer.annotationAnchorPoint(0.5, 1.0, 0);
    ASSERT_TRUE(anchor);
    const QPoint below = anchor->toPoint() + QPoint(0, 3);
    ASSERT_LT(below.y(), image.height());
    EXPECT_LT(image.pixelColor(below).red(), 180) << "the chip's lower half is cut at the card: "
                                                   << image.pixelColor(below).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(4, below.y()), QColor(255, 0, 0))) << "the padding beside it";
    QDir().mkpath(test::screenshotPath(QStringLiteral("preview")));
    image.save(test::screenshotPath(QStringLiteral("preview/annotation-on-the-edge.png")));
}

TEST_F(GlPreviewViewTest, BeforeTheFirstFrameTheCanvasStandsForTheVideoAndTheBackgroundShows)
{
    player::MediaPlayer player; // no item: no frame ever
    GlPreviewView view(&player, nullptr, editor(BackgroundType::Color, 0.15));
    const QImage image = grabSettled(view);
    ASSERT_NE(view.coordinator(), nullptr);
    EXPECT_EQ(view.coordinator()->lastComposerVideoSize(), QSizeF(fixtureWidth, fixtureHeight));
    EXPECT_TRUE(near(image.pixelColor(2, 2), QColor(255, 0, 0)));
    EXPECT_TRUE(near(image.pixelColor(160, 90), QColor(0, 0, 0))); // the black stand-in for the video
}

TEST_F(GlPreviewViewTest, DriverWarmupOnAWorkerLeavesTheMainThreadsGlWorking)
{
    // The worker makes its context while this thread puts a window up on
    // the same display, as the launcher shows at start; a GL widget made
    // once the warm-up has answered (as the editor tab asks first) draws.
    GlDriverWarmup::start();
    QWidget plain;
    plain.resize(200, 100);
    plain.show();
    EXPECT_TRUE(waitUntil([&] { return plain.windowHandle() && plain.windowHandle()->isExposed(); }));
    EXPECT_TRUE(GlDriverWarmup::contextAvailable());
    EXPECT_TRUE(GlDriverWarmup::isDone());
    GlDriverWarmup::start(); // once only
    EXPECT_TRUE(GlDriverWarmup::isDone());
    player::MediaPlayer player;
    GlPreviewView view(&player, nullptr, editor(BackgroundType::Color, 0.15));
    const QImage image = grabSettled(view);
    ASSERT_NE(view.coordinator(), nullptr);
    EXPECT_TRUE(near(image.pixelColor(2, 2), QColor(255, 0, 0)));
}

TEST_F(GlPreviewViewTest, InactiveViewStopsRedrawingAndCameraDetaches)
{
    player::MediaPlayer player;
    player::MediaPlayer camera;
    GlPreviewView view(&player, &camera, editor(BackgroundType::Color, 0));
    grabSettled(view);
    EXPECT_EQ(view.coordinator()->cameraPlayer(), &camera);
    view.attachCameraPlayer(nullptr);
    EXPECT_EQ(view.coordinator()->cameraPlayer(), nullptr);

    view.setActive(false);
    EXPECT_FALSE(view.isWatching());
    test::runEventsFor(50);
    const long long frames = view.coordinator()->frameCount();
    test::runEventsFor(150);
    EXPECT_EQ(view.coordinator()->frameCount(), frames);
    // Active again, it draws the picture of now and rests.
    view.setActive(true);
    EXPECT_TRUE(waitUntil([&] { return view.coordinator()->frameCount() > frames && !view.isWatching(); }));
}

} // namespace
} // namespace ostrel
