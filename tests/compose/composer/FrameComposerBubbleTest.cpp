// The camera bubble's rectangle and draw, and the keystroke caption.

#include "compose/support/ComposerFixture.h"
#include "compose/support/GlTestSupport.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using test::plainComposer;

// On the default canvas the side is 0.2 × 1080 = 216 and the padding 40, so the bottom right
// centre is 1920 − 40 − 108 = 1772 across and 1080 − 40 − 108 = 932 down.
FrameComposer bubbleComposer(QSizeF canvas = {1920, 1080})
{
    FrameComposer composer = plainComposer(canvas);
    composer.cameraOn = true;
    composer.cameraSize = 0.2;
    composer.cameraShape = CameraShape::Square;
    composer.cameraAnchor = CameraAnchor::BottomRight;
    composer.cameraPadding = 40;
    return composer;
}

TEST(FrameComposerBubble, RectangleScalesWithTheCanvas)
{
    FrameComposer composer = bubbleComposer();
    EXPECT_EQ(composer.cameraRect(), QRectF(1772 - 108, 932 - 108, 216, 216));
    // The padding doubles with the canvas as the side does: 3840 − 80 − 216 = 3544.
    composer.canvasSize = {3840, 2160};
    EXPECT_EQ(composer.cameraRect(), QRectF(3544 - 216, 1864 - 216, 432, 432));

    composer = bubbleComposer();
    struct Case {
        CameraAnchor anchor;
        QPointF center;
    };
    // Against the left or top edge the centre is 40 + 108 = 148; an axis the anchor leaves free is
    // centred, at 960 or 540.
    for (const Case& c : std::vector<Case>{{CameraAnchor::TopLeft, {148, 148}}, {CameraAnchor::Top, {960, 148}},
             {CameraAnchor::TopRight, {1772, 148}}, {CameraAnchor::Left, {148, 540}},
             {CameraAnchor::Right, {1772, 540}}, {CameraAnchor::BottomLeft, {148, 932}},
             {CameraAnchor::Bottom, {960, 932}}, {CameraAnchor::BottomRight, {1772, 932}}}) {
        composer.cameraAnchor = c.anchor;
        EXPECT_EQ(composer.cameraRect().center(), c.center) << int(c.anchor);
    }

    // The shape sets the width from the 216 side: 121.5 for Portrait, 384 for Landscape. Original
    // takes cameraAspect instead, which gives 288.
    for (auto [shape, width] : std::vector<std::pair<CameraShape, double>>{{CameraShape::Portrait, 0.5625 * 216},
             {CameraShape::Landscape, 216 * 16.0 / 9}, {CameraShape::Original, 216 * 4.0 / 3}}) {
        composer.cameraShape = shape;
        composer.cameraAspect = 4.0 / 3;
        EXPECT_NEAR(composer.cameraRect().width(), width, 1e-9);
    }

    // A drag centre is a fraction of the canvas and wins over the anchor, still BottomRight from
    // the loop's last case.
    composer.cameraDragCenter = QPointF(0.5, 0.5);
    EXPECT_EQ(composer.cameraRect().center(), QPointF(960, 540));
}

TEST(FrameComposerBubble, DrawFillsTheBubbleAndFadesWithTheCard)
{
    FrameComposer composer = bubbleComposer();
    composer.cameraShadowSoftness = 0.1;
    composer.cameraShadowX = 0;
    composer.cameraShadowY = 0.05;
    composer.cameraRadiusPx = 24;
    composer.cameraMirror = true;
    composer.cameraContinuousCorners = false;
    const auto draw = composer.cameraOverlay(nullptr, 1);
    ASSERT_TRUE(draw);
    ASSERT_TRUE(draw->cameraExtra);
    EXPECT_EQ(draw->kind, OverlayDraw::Kind::camera);
    const CameraExtraUniforms& extra = *draw->cameraExtra;
    // Shadow lengths are fractions of the 216 side: 0.1 gives 21.6 and 0.05 gives 10.8. The quad
    // grows by 75.6 on each side, which equals 3 × 21.6 + 10.8, to hold the shadow.
    EXPECT_FLOAT_EQ(extra.shadowSoftness, 21.6f);
    EXPECT_FLOAT_EQ(extra.shadowOffset.y, 10.8f);
    EXPECT_FLOAT_EQ(draw->uniforms.origin.x, 1664 - 75.6f);
    EXPECT_FLOAT_EQ(draw->uniforms.size.x, 216 + 2 * 75.6f);
    EXPECT_EQ(extra.center, (Float2{1772, 932}));
    EXPECT_EQ(extra.halfSize, (Float2{108, 108}));
    EXPECT_EQ(extra.radius, 24);
    EXPECT_EQ(extra.mirror, 1);
    EXPECT_EQ(extra.cornerStyle, 0);
    EXPECT_EQ(draw->uniforms.maskToContent, 0);
    // No texture counts as a 1 × 1 frame.
    EXPECT_EQ(extra.uvScale, (Float2{1, 1}));

    composer.cameraRadiusPx = 1000; // at most half the shorter side
    EXPECT_EQ(composer.cameraOverlay(nullptr, 1)->cameraExtra->radius, 108);

    composer.cameraOn = false;
    EXPECT_FALSE(composer.cameraOverlay(nullptr, 1));

    composer.cameraOn = true;
    // A linear fade over one second makes alpha equal the time, and the bubble's opacity is its
    // square: 0.2 gives 0.04. At 0.09 the result is too faint to be drawn at all.
    composer.enterAnimation = CardAnimationType::Fade;
    composer.enterEasing = CardEasing::Linear;
    composer.enterDuration = 1;
    EXPECT_FALSE(composer.cameraOverlay(nullptr, 0.09)); // alpha² 0.0081
    EXPECT_NEAR(composer.cameraOverlay(nullptr, 0.2)->uniforms.opacity, 0.04, 1e-6);
}

class FrameComposerBubbleTexture : public test::GlTest {};

TEST_F(FrameComposerBubbleTexture, CameraFrameFillsTheBubble)
{
    const FrameComposer composer = bubbleComposer();
    const auto draw = composer.cameraOverlay(solidTexture({1280, 720}, Qt::red), 1);
    ASSERT_TRUE(draw);
    // A 16:9 frame is cropped to the square, not squeezed: 720 / 1280 = 0.5625 of its width shows,
    // and half the rest, 0.21875, is cut from each side.
    EXPECT_EQ(draw->cameraExtra->uvScale, (Float2{0.5625f, 1}));
    EXPECT_EQ(draw->cameraExtra->uvOffset, (Float2{0.21875f, 0}));
    const auto tall = composer.cameraOverlay(solidTexture({720, 1280}, Qt::red), 1);
    EXPECT_EQ(tall->cameraExtra->uvScale, (Float2{1, 0.5625f}));
}

TEST(FrameComposerCaption, ShowsTheLatestPressForAWhile)
{
    FrameComposer composer = plainComposer();
    // An older recording's glyphs read as today's captions do.
    composer.keyPresses = {KeyPress{1.0, "Super+A", std::nullopt}, KeyPress{1.5, "⇧⌘B", std::nullopt}};
    EXPECT_FALSE(composer.keystroke(1.6)); // the overlay is off
    composer.showKeystrokes = true;
    struct Case {
        double t;
        const char* text; // nullptr: no caption
        double opacity;
    };
    // The values fit a caption that stays full until 1.05 s after its press and then fades
    // linearly over 0.35 s: at 2.6 the press is 1.1 s old, and (1.4 − 1.1) / 0.35 = 6 / 7.
    for (const Case& c : std::vector<Case>{{0.9, nullptr, 0}, {1.2, "Super+A", 1}, {1.6, "Shift+Super+B", 1},
             {2.55, "Shift+Super+B", 1}, {2.6, "Shift+Super+B", 6.0 / 7}, {2.9, nullptr, 0}}) {
        const auto caption = composer.keystroke(c.t);
        if (!c.text) {
            EXPECT_FALSE(caption) << c.t;
            continue;
        }
        ASSERT_TRUE(caption) << c.t;
        EXPECT_EQ(caption->text, c.text);
        EXPECT_NEAR(caption->opacity, c.opacity, 1e-9) << c.t;
    }

    // Fades with the card's progress even where the card's alpha stays 1.
    composer.enterAnimation = CardAnimationType::Slide;
    composer.enterEasing = CardEasing::Linear;
    // At 1.6 the slide is half done and the press only 0.1 s old, so the 0.5 below comes from the
    // card alone.
    composer.enterDuration = 3.2;
    EXPECT_DOUBLE_EQ(composer.cardEffect(1.6).alpha, 1);
    EXPECT_NEAR(composer.keystroke(1.6)->opacity, 0.5, 1e-9);
}

TEST(FrameComposerCaption, ChipSitsNearTheBottomCentre)
{
    const FrameComposer composer = plainComposer();
    const OverlayUniforms u = composer.keystrokeUniforms(0.7, {300, 60});
    // The chip's height is 0.062 of the canvas height, 66.96, and the width keeps the text's
    // 300:60 shape: 5 × 66.96 = 334.8.
    EXPECT_FLOAT_EQ(u.size.x, 334.8f);
    EXPECT_FLOAT_EQ(u.size.y, 66.96f);
    EXPECT_FLOAT_EQ(u.origin.x, (1920 - 334.8f) / 2);
    EXPECT_FLOAT_EQ(u.origin.y, 1080 - 66.96f - 54);
    EXPECT_FLOAT_EQ(u.opacity, 0.7f);
    EXPECT_EQ(u.maskToContent, 0);
    // A text height of 0 counts as 1, which keeps the aspect ratio finite.
    EXPECT_FLOAT_EQ(composer.keystrokeUniforms(1, {300, 0}).size.x, 300 * 66.96f);
}

} // namespace
} // namespace ostrel
