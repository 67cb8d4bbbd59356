// Stills of a generated 64 × 36 clip: red for its first second, green for its second.

#include "common/TempDir.h"
#include "compose/support/ComposerFixture.h"
#include "compose/support/GlTestSupport.h"

#include "compose/compositor/FrameSnapshot.h"
#include "common/HangLimit.h"

#include <QProcess>

namespace ostrel::test {
namespace {

// Checks still frames taken from clips that the tests generate with ffmpeg: the output size, which
// frame a time selects, how colour tags are honoured and what the composed picture contains. The
// clip built here runs at 10 frames a second for 2 seconds, so frame 10, at 1.0 s, is the first
// green one. Lime is ffmpeg's name for full green, matching Qt::green. When ffmpeg fails the test
// is marked as failed but goes on, since a fatal assertion can't be used in a function that
// returns a value.
QString makeClip(const TempDir& dir)
{
    const QString path = dir.file("screen.mp4");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=64x36:r=10:d=2", "-vf",
                               "drawbox=c=lime:t=fill:enable='gte(t,1)'", "-c:v", "libx264", "-g", "20",
                               "-pix_fmt", "yuv420p", path});
    if (!ffmpeg.waitForFinished(test::hangLimitMs()) || ffmpeg.exitCode() != 0)
        ADD_FAILURE() << "ffmpeg failed: " << ffmpeg.readAllStandardError().toStdString();
    return path;
}

// The default tolerance absorbs the loss from H.264 and the conversion to YUV, yet still tells
// red, green and blue apart. Tests of exact colour pass a smaller one.
bool near(QColor actual, QColor expected, int tolerance = 24)
{
    return colorNear(actual, expected, tolerance);
}

TEST(FrameSnapshotSize, ShortSideIs1080AndTheLongSideEven)
{
    struct Case {
        double aspect;
        QSize size;
    };
    // The long side is rounded down to an even number: 1.2345 * 1080 is 1333.26 and gives 1332,
    // not 1334. An aspect of 0 falls back to 1920 × 1080.
    for (const Case& c : std::vector<Case>{{16.0 / 9, {1920, 1080}}, {9.0 / 16, {1080, 1920}}, {1, {1080, 1080}},
             {4.0 / 3, {1440, 1080}}, {2.35, {2538, 1080}}, {1.7778, {1920, 1080}}, {1.2345, {1332, 1080}},
             {0, {1920, 1080}}}) {
        EXPECT_EQ(FrameSnapshot::outputSize(c.aspect), c.size) << c.aspect;
    }
}

TEST(FrameSnapshotDecode, DecodesTheExactFrame)
{
    const TempDir dir;
    const QString clip = makeClip(dir);
    struct Case {
        double seconds;
        QColor color; // invalid: no frame
    };
    // Frames last 0.1 s, so 0.95 falls in frame 9, the last red one, and 1.95 in frame 19, the
    // last of all. Times past the end or below zero give a null image rather than the nearest
    // frame.
    for (const Case& c : std::vector<Case>{{0, Qt::red}, {0.95, Qt::red}, {1.0, Qt::green}, {1.55, Qt::green},
             {1.95, Qt::green}, {2.5, QColor()}, {-1, QColor()}}) {
        const QImage frame = FrameSnapshot::decodeFrame(clip, c.seconds);
        if (!c.color.isValid()) {
            EXPECT_TRUE(frame.isNull()) << c.seconds;
            continue;
        }
        ASSERT_FALSE(frame.isNull()) << c.seconds;
        EXPECT_EQ(frame.size(), QSize(64, 36));
        EXPECT_TRUE(near(frame.pixelColor(32, 18), c.color)) << c.seconds;
    }
    EXPECT_TRUE(FrameSnapshot::decodeFrame(dir.file("missing.mp4"), 0).isNull());
}

TEST(FrameSnapshotDecode, HonoursTheColourTags)
{
    // One flat colour encoded with each matrix and range and tagged so; the
    // clip is small, so an untagged one would read as BT.601.
    const QColor colour(0x33, 0x66, 0xCC);
    struct Case {
        const char* matrix;     // the scale filter's name
        const char* colorspace; // the stream tag
        const char* range;      // "tv" or "pc"
    };
    const TempDir dir;
    for (const Case& c : std::vector<Case>{
             {"bt709", "bt709", "tv"}, {"bt709", "bt709", "pc"}, {"bt601", "smpte170m", "tv"}}) {
        // Matrix tag and range together make the name unique, so the three clips don't overwrite
        // each other.
        const QString path = dir.file(QStringLiteral("%1-%2.mp4").arg(c.colorspace, c.range));
        // Exact rounding, so that the file holds the colour to a level.
        const QString filter = QStringLiteral("format=gbrp,scale=out_color_matrix=%1:out_range=%2:flags=accurate_rnd+"
                                              "full_chroma_int+full_chroma_inp,format=yuv420p")
                                   .arg(c.matrix, c.range);
        QProcess ffmpeg;
        // The filter converts the pixels and the options after it only label the stream. Both must
        // name the same matrix and range, or the decoder would be told something untrue about the
        // data.
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0x3366CC:s=64x36:r=10:d=1",
                                   "-vf", filter, "-c:v", "libx264", "-colorspace", c.colorspace, "-color_primaries",
                                   "bt709", "-color_trc", "bt709", "-color_range", c.range, path});
        ASSERT_TRUE(ffmpeg.waitForFinished(test::hangLimitMs()) && ffmpeg.exitCode() == 0)
            << ffmpeg.readAllStandardError().toStdString();
        const QImage frame = FrameSnapshot::decodeFrame(path, 0.5);
        ASSERT_FALSE(frame.isNull()) << path.toStdString();
        const QColor actual = frame.pixelColor(32, 18);
        // The tolerance has to be tight. BT.709 data read as BT.601 turns this colour from (51,
        // 102, 204) into about (56, 101, 199), which the default of 24 would let through.
        EXPECT_TRUE(near(actual, colour, 3))
            << c.colorspace << " " << c.range << ": " << actual.name().toStdString();
    }
}

// Rendering a still needs the GL fixture, unlike the decode and size tests above.
class FrameSnapshotRender : public GlTest {};

TEST_F(FrameSnapshotRender, ComposesTheFrameWithoutTheCameraBubble)
{
    const TempDir dir;
    FrameSnapshotRequest request;
    request.videoPath = makeClip(dir);
    request.videoSize = {64, 36};
    request.seconds = 1.5;
    // A square canvas leaves blue bands above and below the 16:9 video, where the checks look for
    // a bubble and for the caption.
    request.aspectRatio = 1.0;
    // The callback receives the canvas and video sizes and returns the whole look. It captures dir
    // by reference, so the request must not be rendered after dir is gone.
    request.makeComposer = [&](QSizeF canvas, QSizeF video) {
        FrameComposer composer = plainComposer(canvas, video);
        composer.bgTop = composer.bgBottom = {0, 0, 1, 1};
        composer.videoP3ToSrgb = false;
        composer.cameraOn = true; // never part of a still
        composer.cameraAnchor = CameraAnchor::TopLeft;
        composer.cameraShape = CameraShape::Square;
        // No such image is ever written. The blue pixels checked below show that the still falls
        // back to the background colours instead of failing.
        composer.bgImagePath = dir.file("unreadable.png");
        composer.bgImageSize = {100, 100};
        composer.showKeystrokes = true;
        // Pressed at 1.0 s, so the caption is half a second old in the still at 1.5 s and must
        // still be visible.
        composer.keyPresses = {KeyPress{1.0, "⌘K", std::nullopt}};
        return composer;
    };
    const QImage still = FrameSnapshot::render(request);
    ASSERT_FALSE(still.isNull());
    EXPECT_EQ(still.size(), QSize(1080, 1080));
    EXPECT_TRUE(near(still.pixelColor(540, 540), Qt::green));
    EXPECT_TRUE(near(still.pixelColor(100, 100), Qt::blue)); // where a bubble would be
    EXPECT_TRUE(near(still.pixelColor(540, 100), Qt::blue));
    // The caption chip sits near the bottom centre, over the blue background.
    EXPECT_FALSE(near(still.pixelColor(540, 1080 - 54 - 33), Qt::blue, 8));

    // The clip ends at 2 s, so no frame can be decoded, and render gives a null image rather than
    // a background without video.
    request.seconds = 5;
    EXPECT_TRUE(FrameSnapshot::render(request).isNull());
}

} // namespace
} // namespace ostrel::test
