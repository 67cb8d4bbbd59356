// Frames composed from a composer and drawn by the compositor on a 64 × 36
// canvas: the card's layout, the zoom and the overlays land where the maths
// says.

#include "compose/support/ComposerFixture.h"
#include "compose/support/GlTestSupport.h"

#include <QImage>

namespace ostrel::test {
namespace {

const QColor background(20, 40, 200);

FrameComposer smallComposer()
{
    FrameComposer composer = plainComposer({64, 36}, {64, 36});
    composer.bgTop = composer.bgBottom = {20 / 255.0f, 40 / 255.0f, 200 / 255.0f, 1};
    composer.videoP3ToSrgb = false;
    return composer;
}

bool near(QColor actual, QColor expected, int tolerance = 6)
{
    return colorNear(actual, expected, tolerance);
}

class FrameComposerGlTest : public GlTest {};

TEST_F(FrameComposerGlTest, PaddedCardShowsTheVideoOnTheBackground)
{
    FrameComposer composer = smallComposer();
    composer.paddingFraction = 0.25; // card 32 × 18 at (16, 9)
    const QImage frame = renderFrame(composer.uniforms(1), {}, solidTexture({64, 36}, Qt::red));
    ASSERT_FALSE(frame.isNull());
    for (QPoint inside : {QPoint(32, 18), QPoint(17, 10), QPoint(46, 25)})
        EXPECT_TRUE(near(frame.pixelColor(inside), Qt::red)) << inside.x() << "," << inside.y();
    for (QPoint outside : {QPoint(2, 2), QPoint(14, 18), QPoint(49, 18), QPoint(32, 7), QPoint(32, 28)})
        EXPECT_TRUE(near(frame.pixelColor(outside), background)) << outside.x() << "," << outside.y();
}

TEST_F(FrameComposerGlTest, ZoomAndOverlaysFollowTheComposer)
{
    // The video's left half red, right half green; zoomed 2× on the middle of its left half.
    QImage video(64, 36, QImage::Format_ARGB32_Premultiplied);
    video.fill(Qt::green);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 32; ++x)
            video.setPixelColor(x, y, Qt::red);
    FrameComposer composer = smallComposer();
    composer.manualZoom = 2;
    composer.manualFocus = {0.25, 0.5};
    // A camera bubble of 12 × 12 pixels at the top left, padding 2 canvas pixels.
    composer.cameraOn = true;
    composer.cameraShape = CameraShape::Square;
    composer.cameraSize = 12.0 / 36;
    composer.cameraAnchor = CameraAnchor::TopLeft;
    composer.cameraPadding = 2 * 1080 / 36.0;
    composer.cameraRadiusPx = 0;
    composer.cameraShadowOpacity = 0;
    const auto bubble = composer.cameraOverlay(solidTexture({32, 32}, Qt::white), 1);
    ASSERT_TRUE(bubble);

    const QImage frame = renderFrame(composer.uniforms(1), {*bubble}, device().createTexture(video));
    ASSERT_FALSE(frame.isNull());
    // Video x 0.25 stays put at canvas x 16; the red half now reaches canvas x 48.
    EXPECT_TRUE(near(frame.pixelColor(30, 30), Qt::red));
    EXPECT_TRUE(near(frame.pixelColor(46, 30), Qt::red));
    EXPECT_TRUE(near(frame.pixelColor(50, 30), Qt::green));
    EXPECT_TRUE(near(frame.pixelColor(8, 8), Qt::white));
    EXPECT_TRUE(near(frame.pixelColor(16, 8), Qt::red));
}

} // namespace
} // namespace ostrel::test
