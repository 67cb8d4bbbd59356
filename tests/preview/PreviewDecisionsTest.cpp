// The live preview's pure decisions: clear colour, background cache reuse,
// motion-blur sampling, text-sprite keys, annotation chip placement and the
// diagnostics lines.
#include "compose/compositor/AnnotationChip.h"
#include "compose/compositor/BackgroundImageCache.h"
#include "compose/compositor/TextSpriteCache.h"
#include "preview/MotionBlurSampling.h"
#include "preview/PreviewClearColor.h"
#include "preview/PreviewDiagnostics.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(PreviewClearColorTest, FollowsTheBackgroundKind)
{
    struct Case {
        BackgroundType type;
        bool dark;
        QColor expected;
        bool opaque;
    };
    // The gradient's clear colour is the midpoint of its two ends: red (0 + 200) / 2 = 100, green
    // (100 + 0) / 2 = 50, blue (100 + 255) / 2 = 177.5. An image background clears to a near-black
    // or near-white grey, picked by the dark appearance flag alone.
    const Case cases[] = {
        {BackgroundType::Gradient, true, QColor::fromRgbF(100 / 255.0f, 50 / 255.0f, 177.5f / 255.0f), true},
        {BackgroundType::Color, true, QColor(10, 20, 30), true},
        {BackgroundType::Image, true, QColor(0x0F, 0x0F, 0x0F), true},
        {BackgroundType::Image, false, QColor(0xF5, 0xF5, 0xF5), true},
    };
    for (const Case& c : cases) {
        // Each case sets all the colours, so a kind that read another kind's field would give a
        // wrong value here.
        PreviewEditorState state;
        state.bgType = c.type;
        state.darkAppearance = c.dark;
        state.bgColor = QColor(10, 20, 30);
        state.bgTop = QColor(0, 100, 100);
        state.bgBottom = QColor(200, 0, 255);
        const QColor clear = PreviewClearColor::viewClear(state);
        // The tolerance is a little over one 8-bit step (1 / 255 is about 0.0039), so the blue of
        // 177.5 may be rounded either way.
        EXPECT_NEAR(clear.redF(), c.expected.redF(), 0.005) << int(c.type);
        EXPECT_NEAR(clear.greenF(), c.expected.greenF(), 0.005) << int(c.type);
        EXPECT_NEAR(clear.blueF(), c.expected.blueF(), 0.005) << int(c.type);
        EXPECT_EQ(clear.alphaF(), 1.0f);
        EXPECT_EQ(PreviewClearColor::layerOpaque(c.type), c.opaque);
    }
}

TEST(PreviewClearColorTest, NoneIsTransparentAndAnInvalidColourIsBlack)
{
    PreviewEditorState state;
    state.bgType = BackgroundType::None;
    EXPECT_EQ(PreviewClearColor::viewClear(state).alphaF(), 0.0f);
    EXPECT_FALSE(PreviewClearColor::layerOpaque(BackgroundType::None));
    state.bgType = BackgroundType::Color;
    // A default QColor is invalid; the clear colour must still come out as opaque black.
    state.bgColor = QColor();
    EXPECT_EQ(PreviewClearColor::viewClear(state), QColor(0, 0, 0));
}

TEST(MotionBlurSamplingTest, AppliesOnlyWhilePlayingAndMovingFast)
{
    struct Case {
        bool on;
        float rate;
        double t;
        double motion;
        bool applies;
    };
    // Both limits are strict. A time of exactly 1/120 s, about 0.0083, gives no blur while 0.01
    // does; a motion of exactly 1 gives none while 1.01 does.
    const Case cases[] = {
        {true, 1, 2, 3, true},
        {false, 1, 2, 3, false},        // off in the look
        {true, 0, 2, 3, false},         // paused
        {true, 1, 1.0 / 120, 3, false}, // within the first 1/120 s
        {true, 1, 0.01, 3, true},
        {true, 1, 2, 1, false},         // motion of exactly 1
        {true, 2, 2, 1.01, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MotionBlurSampling::applies(c.on, c.rate, c.t, c.motion), c.applies) << c.t << " " << c.motion;
}

TEST(MotionBlurSamplingTest, FourSamplesEndingAtT)
{
    const auto times = MotionBlurSampling::sampleTimes(1.0);
    // The samples lie 1/480 s apart, so the earliest is 3/480 = 0.00625 s before t. Blur applies
    // only after 1/120 s, which keeps that earliest time above zero.
    const double step = 1.0 / 480;
    EXPECT_NEAR(times[0], 1.0 - 3 * step, 1e-12);
    EXPECT_NEAR(times[1], 1.0 - 2 * step, 1e-12);
    EXPECT_NEAR(times[2], 1.0 - step, 1e-12);
    // Compared exactly, not within a tolerance: the last sample must be t itself, free of
    // rounding.
    EXPECT_EQ(times[3], 1.0);
}

TEST(TextSpriteCacheTest, KeysSeparateStylesAndCaptions)
{
    // Alignment and the flag come before the text, split by tabs, so one caption in two styles
    // gets two keys. A keystroke's key is its bare text.
    EXPECT_EQ(TextSpriteCache::annotationKey(AnnotationAlign::Left, true, "Hi"), QStringLiteral("left\ttrue\tHi"));
    EXPECT_EQ(TextSpriteCache::annotationKey(AnnotationAlign::Right, false, "Hi"),
              QStringLiteral("right\tfalse\tHi"));
    EXPECT_EQ(TextSpriteCache::keystrokeKey("Hi"), QStringLiteral("Hi"));

    int made = 0;
    TextSpriteCache cache([&](const QString&, Qt::Alignment, bool) {
        ++made;
        return std::optional<TextSpriteCache::Sprite>(TextSpriteCache::Sprite{nullptr, QSize(10, 5)});
    });
    cache.annotation(AnnotationAlign::Center, true, "Hi");
    cache.annotation(AnnotationAlign::Center, false, "Hi");
    // Repeats the first annotation's alignment, flag and text, so it must be served from the
    // cache.
    cache.annotation(AnnotationAlign::Center, true, "Hi");
    EXPECT_TRUE(cache.keystroke("Hi").made);
    EXPECT_FALSE(cache.keystroke("Hi").made);
    // Two annotation styles and one keystroke make three sprites; the annotation and the keystroke
    // asked for again add none, although all share the text "Hi".
    EXPECT_EQ(made, 3);
    EXPECT_EQ(cache.size(), 3u);
}

TEST(TextSpriteCacheTest, AFailedCaptionIsRememberedAFailedAnnotationIsRetried)
{
    int made = 0;
    TextSpriteCache cache([&](const QString&, Qt::Alignment, bool) {
        ++made;
        // An empty optional is how the maker reports that it could not draw the caption.
        return std::optional<TextSpriteCache::Sprite>();
    });
    EXPECT_FALSE(cache.keystroke("⌘K").sprite);
    EXPECT_FALSE(cache.keystroke("⌘K").made);
    EXPECT_FALSE(cache.annotation(AnnotationAlign::Left, false, "x"));
    EXPECT_FALSE(cache.annotation(AnnotationAlign::Left, false, "x"));
    // The keystroke ran the maker once, its failure being kept as an entry, and the annotation ran
    // it twice: 1 + 2 = 3.
    EXPECT_EQ(made, 3);
}

TEST(BackgroundImageCacheTest, ReusesWithinHalfAPixelOfSigma)
{
    const QString path = "/pictures/a.png";
    // The entry stands for a picture blurred with a sigma of 4; the null texture does not matter
    // to the reuse rule.
    const BackgroundImageCache::Entry entry{path, 4.0f, nullptr};
    EXPECT_TRUE(BackgroundImageCache::reusable(entry, path, 4.4f));
    EXPECT_TRUE(BackgroundImageCache::reusable(entry, path, 3.6f));
    // The half pixel itself is outside the range: 4.5 - 4.0 is exactly 0.5, with no rounding in
    // float, while 4.4 and 3.6 are only 0.4 away.
    EXPECT_FALSE(BackgroundImageCache::reusable(entry, path, 4.5f));
    EXPECT_FALSE(BackgroundImageCache::reusable(entry, "/pictures/b.png", 4.0f));
}

TEST(AnnotationChipTest, AnchorsPlaceTheNamedEdgeAtThePoint)
{
    AnnotationItem item;
    item.center = QPointF(500, 300);
    item.sizeScale = 1;
    item.scale = 1;
    const QSizeF canvas(1180, 1180); // k = 1180 × 0.05 / 59 = 1
    const QSize sprite(200, 60);
    EXPECT_EQ(AnnotationChip::size(item, canvas, sprite), QSizeF(200, 60));
    struct Case {
        AnnotationAnchorH h;
        AnnotationAnchorV v;
        QPointF origin;
    };
    // The origin is the chip's top left corner. Centred, a 200 by 60 chip moves back by half its
    // size, 500 - 100 = 400 and 300 - 30 = 270; anchored right and bottom it moves by the whole
    // size, to 300 and 240.
    const Case cases[] = {
        {AnnotationAnchorH::Left, AnnotationAnchorV::Top, {500, 300}},
        {AnnotationAnchorH::Center, AnnotationAnchorV::Center, {400, 270}},
        {AnnotationAnchorH::Right, AnnotationAnchorV::Bottom, {300, 240}},
    };
    for (const Case& c : cases) {
        item.anchorH = c.h;
        item.anchorV = c.v;
        EXPECT_EQ(AnnotationChip::origin(item, QSizeF(200, 60)), c.origin);
    }
}

TEST(AnnotationChipTest, OverlayCarriesStyleAndAtLeastOnePixel)
{
    AnnotationItem item;
    item.scale = 0; // floored at 0.01
    item.sizeScale = 1;
    item.light = true;
    item.radius = 0.3;
    item.opacity = 0.5;
    // Here k is 1080 × 0.05 / 59, about 0.92, so at the floored scale of 0.01 the 100 by 40 sprite
    // would be about 0.92 by 0.37 pixels. Both sides are then raised to 1.
    const OverlayDraw draw = AnnotationChip::overlay(item, QSizeF(1920, 1080), nullptr, QSize(100, 40));
    EXPECT_EQ(draw.kind, OverlayDraw::Kind::chip);
    EXPECT_EQ(draw.uniforms.size.x, 1.0f);
    EXPECT_EQ(draw.uniforms.size.y, 1.0f);
    // Flags reach the shader's uniforms as floats, with 1 for true.
    EXPECT_EQ(draw.uniforms.chipLight, 1.0f);
    EXPECT_EQ(draw.uniforms.maskToContent, 1.0f);
    EXPECT_FLOAT_EQ(draw.uniforms.chipRadius, 0.3f);
    EXPECT_FLOAT_EQ(draw.uniforms.opacity, 0.5f);
    EXPECT_FALSE(draw.cameraExtra);
}

TEST(PreviewDiagnosticsTest, LinesOnTheFirstRedrawAndEverySixtieth)
{
    // Redraws count from 1, so the lines fall on 1, 61, 121 and so on, not on multiples of sixty.
    EXPECT_TRUE(PreviewDiagnostics::logsOn(1));
    EXPECT_FALSE(PreviewDiagnostics::logsOn(2));
    EXPECT_FALSE(PreviewDiagnostics::logsOn(60));
    EXPECT_TRUE(PreviewDiagnostics::logsOn(61));

    // Fields left unset show their defaults in the line below: no video texture, an item status of
    // -1 and a zoom of 1.
    PreviewDiagnostics::DrawSummary summary;
    summary.frameCount = 1;
    summary.t = 0.5;
    summary.canvas = QSize(1280, 720);
    summary.videoSize = QSizeF(1920, 1080);
    summary.overlayCount = 2;
    summary.uniforms.frameCenter = {640, 360};
    summary.uniforms.frameHalfSize = {600, 340};
    summary.uniforms.bgTop = {1, 0, 0, 1};
    // The whole line is compared, so a change to the order, spacing or number format of the fields
    // fails here. Whole numbers print without decimals, as 640 and not 640.0.
    EXPECT_EQ(PreviewDiagnostics::drawLine(summary),
              QStringLiteral("draw#1 t=0.5 canvas=(1280, 720) videoTex=false videoSize=(1920, 1080) itemStatus=-1 "
                             "overlays=2 zoom=1 center=(640, 360) half=(600, 340) bgTop=(1, 0, 0, 1)"));
    EXPECT_EQ(PreviewDiagnostics::keystrokeNilLine(true, 3, 1.25), QStringLiteral("keystroke nil: show=true keys=3 t=1.25"));
    // A missing sprite size is what marks the keystroke's sprite as failed.
    EXPECT_EQ(PreviewDiagnostics::keystrokeSpriteLine("K", std::nullopt), QStringLiteral("keystrokeSprite 'K': FAILED"));
}

} // namespace
} // namespace ostrel
