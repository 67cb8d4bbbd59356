// The scene record, masks, blur strengths and the motion measure.

#include "compose/support/ComposerFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace ostrel {
namespace {

using test::plainComposer;

// Without start and end a mask is active all the time. The fixed corner radius and feather
// reappear in the first two mask parameters.
MaskRegion mask(MaskMode mode, std::optional<double> start = {}, std::optional<double> end = {},
    std::optional<double> blurPx = {})
{
    MaskRegion m;
    m.x = 0.25;
    m.y = 0.5;
    m.w = 0.2;
    m.h = 0.4;
    m.mode = mode;
    m.cornerRadiusPx = 6;
    m.featherPx = 3;
    m.blurPx = blurPx;
    m.start = start;
    m.end = end;
    return m;
}

TEST(FrameComposerUniforms, SceneRecordFromTheLook)
{
    FrameComposer composer = plainComposer();
    composer.paddingFraction = 0.05;
    composer.cornerRadiusPx = 20;
    composer.insetPx = 10;
    composer.shadowOffsetX = 0.01;
    // Zero softness is deliberate: the scene record raises it to a minimum of 0.5.
    composer.shadowSoftnessFraction = 0;
    composer.shadowSpread = 0.02;
    composer.shadowColor = {0.2f, 0.4f, 0.6f};
    composer.bgAngle = 90;
    composer.bgTransparent = true;
    composer.continuousCorners = false;
    composer.videoP3ToSrgb = false;

    const Uniforms u = composer.uniforms(1);
    EXPECT_EQ(u.canvasSize, (Float2{1920, 1080}));
    EXPECT_EQ(u.frameCenter, (Float2{960, 540}));
    EXPECT_FLOAT_EQ(u.bgAngle, float(std::numbers::pi / 2));
    // Shadow measures are fractions of the canvas height: 0.01 × 1080 = 10.8. The spread, 0.02 ×
    // 1080 = 21.6, travels in the fourth component of the tint.
    EXPECT_FLOAT_EQ(u.shadowOffset.x, 10.8f);
    EXPECT_FLOAT_EQ(u.shadowSoftness, 0.5f);
    EXPECT_EQ(u.shadowTint, (Float4{0.2f, 0.4f, 0.6f, 21.6f}));
    const double scale = composer.geometry().scale;
    // Inset and corner radius are given in video pixels, so both are multiplied by the scale at
    // which the card is drawn.
    EXPECT_FLOAT_EQ(u.contentInset, float(10 * scale));
    EXPECT_FLOAT_EQ(u.cornerRadius, float(10 * scale + 20 * scale)); // concentric with the inset band
    EXPECT_EQ(u.bgNone, 1);
    EXPECT_EQ(u.cornerStyle, 0);
    EXPECT_EQ(u.linearBlend, 1);
    EXPECT_EQ(u.videoP3ToSrgb, 0);
    EXPECT_EQ(u.hasBgImage, 0);
    EXPECT_EQ(u.bgUVScale, (Float2{1, 1}));
    // No tilt source: identity columns.
    EXPECT_EQ(u.tiltOn, 0);
    EXPECT_EQ(u.tiltInv0, (Float4{1, 0, 0, 0}));
    EXPECT_EQ(u.tiltInv2, (Float4{0, 0, 1, 0}));
}

TEST(FrameComposerUniforms, BackgroundImageCoversTheCanvas)
{
    FrameComposer composer = plainComposer();
    composer.bgImagePath = "/backgrounds/wide.png";
    composer.bgImageSize = {3000, 1000};
    Uniforms u = composer.uniforms(0);
    EXPECT_EQ(u.hasBgImage, 1);
    // The image has aspect 3 and the canvas 1.778, so 1.778 / 3 = 0.5926 of its width is visible.
    // The rest is split evenly, which gives the offset (1 - 0.5926) / 2 = 0.2037.
    EXPECT_NEAR(u.bgUVScale.x, 0.5926, 1e-4);
    EXPECT_EQ(u.bgUVScale.y, 1);
    EXPECT_NEAR(u.bgUVOffset.x, 0.2037, 1e-4);

    composer.bgImageSize = {1000, 3000};
    u = composer.uniforms(0);
    EXPECT_EQ(u.bgUVScale.x, 1);
    // For a tall image the roles swap: the full width shows, but only 0.1875 of the height.
    EXPECT_NEAR(u.bgUVScale.y, (1.0 / 3) / (1920.0 / 1080), 1e-6);

    composer.bgImageSize = {0, 1000}; // no size: no image
    EXPECT_EQ(composer.uniforms(0).hasBgImage, 0);
}

TEST(FrameComposerUniforms, MasksFadeAndFillAtMostFourSlots)
{
    FrameComposer composer = plainComposer();
    Uniforms u = composer.uniforms(1);
    EXPECT_EQ(u.maskCount, 0);
    // Unused slots must be zero, not left with arbitrary contents.
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(u.maskRect[slot], Float4{});
        EXPECT_EQ(u.maskParams[slot], Float4{});
    }

    struct Case {
        std::optional<double> start, end;
        double t;
        double alpha; // 0: not active
    };
    // Masks fade over 0.2 s at each end. From 2 to 2.3 s the midpoint is 0.15 s from both ends;
    // the result 0.75 is the smaller of the two fades, not their product. Zero alpha, as at
    // exactly 2 s, means the mask is left out.
    for (const Case& c : std::vector<Case>{{{}, {}, 5, 1}, {2.0, 3.0, 2.1, 0.5}, {2.0, 3.0, 2.0, 0},
             {2.0, 3.0, 3.0, 0}, {2.0, 2.3, 2.15, 0.75}, {2.0, 3.0, 1.9, 0}}) {
        composer.masks = {mask(MaskMode::Highlight, c.start, c.end)};
        const auto active = composer.activeMasks(c.t);
        if (c.alpha == 0) {
            EXPECT_TRUE(active.empty()) << c.t;
            continue;
        }
        ASSERT_EQ(active.size(), 1u);
        EXPECT_NEAR(active[0].alpha, c.alpha, 1e-9) << c.t;
    }

    // Five active masks compete for four slots, which are filled in list order.
    composer.masks = {mask(MaskMode::Highlight), mask(MaskMode::Blur), mask(MaskMode::Highlight),
        mask(MaskMode::Highlight, 0.0, 10.0), mask(MaskMode::Blur, {}, {}, 100.0)};
    u = composer.uniforms(1);
    EXPECT_EQ(u.maskCount, 4);
    // The last two components are half the width and height, so 0.2 × 0.4 becomes 0.1 × 0.2.
    EXPECT_EQ(u.maskRect[0], (Float4{0.25f, 0.5f, 0.1f, 0.2f}));
    // The parameters are corner radius, feather, a flag that is 1 for blur and 0 for highlight,
    // and the alpha.
    EXPECT_EQ(u.maskParams[1], (Float4{6, 3, 1, 1}));
    EXPECT_EQ(u.maskParams[0].z, 0);
    // The fifth mask is not drawn, but its blur still sets the strength.
    EXPECT_FLOAT_EQ(composer.videoBlurSigma(1), 50);
}

TEST(FrameComposerUniforms, BlurStrengths)
{
    FrameComposer composer = plainComposer();
    EXPECT_EQ(composer.videoBlurSigma(1), 0);
    composer.masks.assign(20, mask(MaskMode::Blur));
    // Twenty equal masks give the same strength as one: the strongest counts, they do not add up.
    // 24 is what a blur mask without its own blurPx yields.
    EXPECT_FLOAT_EQ(composer.videoBlurSigma(1), 24);

    composer.bgImageSize = {1920, 1080};
    // The sigma is half the blur setting, and 0.1 is too little to count. The last entry leaves
    // bgImageBlurPx at 40 for the checks after the loop.
    for (auto [blur, sigma] : std::vector<std::pair<double, float>>{{0.1, 0}, {0, 0}, {40, 20}}) {
        composer.bgImageBlurPx = blur;
        EXPECT_FLOAT_EQ(composer.bgImageBlurSigma(), sigma) << blur;
    }
    composer.canvasSize = {3840, 2160}; // twice the canvas, image drawn twice as large
    EXPECT_FLOAT_EQ(composer.bgImageBlurSigma(), 20);
    // An image without a size gives no blur, even though the setting is still 40.
    composer.bgImageSize = QSizeF(0, 0);
    EXPECT_EQ(composer.bgImageBlurSigma(), 0);
}

TEST(FrameComposerUniforms, GlareIsPassedWithOrWithoutATilt)
{
    FrameComposer composer = plainComposer();
    // With glare off this direction is ignored and the record carries fixed values instead.
    composer.glareLightDir = {0.1f, 0.2f, 0.3f};
    Uniforms u = composer.uniforms(1);
    EXPECT_EQ(u.glareAmount, 0);
    EXPECT_EQ(u.glareLight, (Float4{-0.45f, -0.65f, 0.62f, 28}));
    EXPECT_EQ(u.tiltR1, (Float4{1, 0, 0, 1}));

    composer.tiltGlare = true;
    struct Case {
        double amount, gloss;
        float expected;
    };
    // The amount is scaled by the square root of gloss / 28 and clamped to 0 to 1: 448 / 28 = 16,
    // so 0.25 × 4 = 1. A gloss of 0 is treated as 1, which keeps a little glare.
    for (const Case& c : std::vector<Case>{{0.25, 28, 0.25f}, {0.25, 448, 1.0f}, {0.25, 4000, 1.0f},
             {1.5, 28, 1.0f}, {-1, 28, 0}, {0.5, 0, 0.5f * std::sqrt(1.0f / 28)}}) {
        composer.glareAmount = c.amount;
        composer.glareGloss = c.gloss;
        EXPECT_NEAR(composer.uniforms(1).glareAmount, c.expected, 1e-6) << c.amount << " " << c.gloss;
    }

    // A flat card: the viewing distance by the pose's rule, seen through the zoom.
    composer.glareGloss = 28;
    composer.tiltPerspective = 0.5;
    composer.manualZoom = 2;
    u = composer.uniforms(1);
    EXPECT_EQ(u.tiltOn, 0);
    EXPECT_EQ(u.glareLight, (Float4{0.1f, 0.2f, 0.3f, 28}));
    EXPECT_FLOAT_EQ(u.tiltR1.w, 3.75f * 960);
    // Glare is still on because the loop ends with an amount of 0.5. The pose distance is 3.75 ×
    // 960 = 3600, and zoom 2 halves it to 1800.
    EXPECT_FLOAT_EQ(u.tiltInv2.w, 3.75f * 960 / 2);
    EXPECT_FLOAT_EQ(u.tiltInv0.w, u.focus.x - u.frameCenter.x);

    // With a pose the rows are its axes.
    composer.tiltY = 20;
    u = composer.uniforms(1);
    EXPECT_EQ(u.tiltOn, 1);
    const auto pose = composer.tiltPose(1);
    ASSERT_TRUE(pose);
    // Each row holds one axis of the pose; the fourth component of this one carries the viewing
    // distance.
    EXPECT_EQ(u.tiltR1, (Float4{pose->axisX[0], pose->axisX[1], pose->axisX[2], pose->distance}));
    EXPECT_EQ(u.tiltInv0.x, pose->inverse[0][0]);
}

TEST(FrameComposerUniforms, MotionAmount)
{
    FrameComposer composer = plainComposer();
    EXPECT_EQ(composer.motionAmount(5, 1.0 / 60), 0);

    // A linear slide in from the right over 1 s moves the card 1.15 widths a second.
    composer.enterAnimation = CardAnimationType::Slide;
    composer.enterEasing = CardEasing::Linear;
    composer.enterDirection = SlideDirection::Right;
    composer.enterDuration = 1;
    // The card moves 2208 pixels a second, so 1/60 s covers 36.8.
    EXPECT_NEAR(composer.motionAmount(0.5, 1.0 / 60), 1.15 * 1920 / 60, 1e-2);
    // Before the start the earlier time is 0.
    EXPECT_NEAR(composer.motionAmount(0.005, 1.0 / 60), 1.15 * 1920 * 0.005, 1e-2);

    // A zoom from 1 to 1.01 adds 9.6 on a 1920 × 1080 canvas, whatever else moves.
    composer = plainComposer();
    composer.cameraTrack = test::fixedCamera(2, 8, 2, {0.5, 0.5}, 10, false);
    float zoomed = 0;
    // Looks for the first step in which the zoom clearly changes and scales its motion to a zoom
    // change of 0.01. If no step qualifies, zoomed stays 0 and the check after the loop fails.
    for (double t = 2; t < 3 && zoomed == 0; t += 0.01) {
        const float a = composer.uniforms(t - 0.01).zoom;
        const float b = composer.uniforms(t).zoom;
        if (b - a > 0.001f)
            zoomed = composer.motionAmount(t, 0.01) / ((b - a) * 100);
    }
    EXPECT_NEAR(zoomed, 9.6, 0.5);

    // An instant zoom cut inside the interval is never blurred.
    composer.cameraTrack = test::fixedCamera(2, 8, 2, {0.8, 0.5});
    // The interval runs from 1.97 to 2.02 s and so spans the cut at 2 s. The zoom check after it
    // confirms that the cut has really happened.
    EXPECT_EQ(composer.motionAmount(2.02, 0.05), 0);
    EXPECT_EQ(composer.uniforms(2.02).zoom, 2);
}

} // namespace
} // namespace ostrel
