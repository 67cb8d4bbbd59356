// The CPU side of the sprites: our arrow and the text chips' images.

#include "compose/compositor/ArrowCursorImage.h"
#include "compose/compositor/GaussianBlur.h"
#include "compose/compositor/GlCompositor.h"
#include "compose/compositor/KeystrokeImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ostrel {
namespace {

int leftmostInkColumn(const QImage& image)
{
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) > 0)
                return x;
    return -1;
}

TEST(ArrowCursorImage, HasItsPointSizeHotSpotAndAnOpaqueTip)
{
    const ArrowCursorImage arrow = ArrowCursorImage::render();
    EXPECT_EQ(arrow.pointSize, QSizeF(17, 24));
    EXPECT_EQ(arrow.hotspot, QPointF(4, 3));
    EXPECT_EQ(arrow.image.size(), QSize(34, 48));
    const QPoint belowTip = ((arrow.hotspot + QPointF(1, 5)) * ArrowCursorImage::pixelsPerPoint).toPoint();
    EXPECT_EQ(qAlpha(arrow.image.pixel(belowTip)), 255);
    EXPECT_LT(qRed(arrow.image.pixel(belowTip)), 20);
    EXPECT_EQ(qAlpha(arrow.image.pixel(arrow.image.width() - 1, 0)), 0);
}

TEST(KeystrokeImage, EmptyTextIsATransparentMarginOnly)
{
    const QImage image = KeystrokeImage::render(QString(), Qt::AlignHCenter, false);
    EXPECT_EQ(image.size(), QSize(44, 24));
    EXPECT_EQ(leftmostInkColumn(image), -1);
}

TEST(KeystrokeImage, LinesGrowTheSpriteAndStyleChangesOnlyTheColour)
{
    const QImage one = KeystrokeImage::render(QStringLiteral("⌘ Shift K"), Qt::AlignLeft, false);
    const QImage two = KeystrokeImage::render(QStringLiteral("⌘ Shift K\nsecond line"), Qt::AlignLeft, false);
    EXPECT_GT(two.height(), one.height() + 20);
    EXPECT_GE(leftmostInkColumn(one), 20);

    const QImage light = KeystrokeImage::render(QStringLiteral("Esc"), Qt::AlignCenter, true);
    const QImage dark = KeystrokeImage::render(QStringLiteral("Esc"), Qt::AlignCenter, false);
    EXPECT_EQ(light.size(), dark.size());
    int darkest = 255, lightest = 0;
    for (int y = 0; y < light.height(); ++y) {
        for (int x = 0; x < light.width(); ++x) {
            if (qAlpha(light.pixel(x, y)) > 200)
                darkest = std::min(darkest, qRed(light.pixel(x, y)));
            if (qAlpha(dark.pixel(x, y)) > 200)
                lightest = std::max(lightest, qRed(dark.pixel(x, y)));
        }
    }
    EXPECT_LT(darkest, 30);
    EXPECT_GT(lightest, 200);
}

TEST(KeystrokeImage, RightAlignedTextStillStartsAtTheMargin)
{
    const QImage image = KeystrokeImage::render(QStringLiteral("short\na much longer line"), Qt::AlignRight, true);
    EXPECT_GE(leftmostInkColumn(image), 20);
    EXPECT_LE(leftmostInkColumn(image), 26);
}

TEST(GaussianBlur, LevelsKeepTheReducedSigmaSmallAndTheKernelNormalised)
{
    for (float sigma : {0.8f, 2.0f, 6.0f, 17.3f, 24.0f, 60.0f}) {
        SCOPED_TRACE(sigma);
        const int levels = GaussianBlur::levelsFor(sigma, {1920, 1080});
        const float reduced = GaussianBlur::levelSigma(sigma, levels);
        EXPECT_GE(levels, 1);
        EXPECT_LT(reduced, 3.0f);
        // The halvings and the reduced pass add up to the asked sigma.
        const double scale = std::ldexp(1.0, levels);
        EXPECT_NEAR(std::sqrt(reduced * reduced * scale * scale + (scale * scale - 1) / 12), std::max(sigma, float(std::sqrt((scale * scale - 1) / 12))), 0.01);
        const auto kernel = GaussianBlur::kernelFor(reduced);
        double total = kernel.centerWeight;
        for (float w : kernel.pairWeights)
            total += 2 * w;
        EXPECT_NEAR(total, 1.0, 1e-5);
    }
    EXPECT_EQ(GaussianBlur::levelsFor(60, {16, 16}), 3); // no level below 2 pixels
}

TEST(GlCompositorRecord, SanitizingDropsOnlyASingularTilt)
{
    Uniforms u;
    u.tiltOn = 1;
    const double d = 600;
    auto pose = [&](double degrees) {
        const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
        u.tiltInv0 = {float(1 / (d * c)), 0, float(-s / (d * d * c)), 0.5f};
        u.tiltInv1 = {0, float(1 / d), 0, 0};
        u.tiltInv2 = {0, 0, float(1 / d), 0};
        return GlCompositor::sanitized(u);
    };
    EXPECT_EQ(pose(30).tiltOn, 1);
    EXPECT_EQ(pose(89.99).tiltOn, 0);
    const Uniforms edgeOn = pose(90);
    EXPECT_EQ(edgeOn.tiltOn, 0);
    EXPECT_EQ(edgeOn.tiltInv0, (Float4{1, 0, 0, 0.5f}));

    Uniforms zoomless;
    zoomless.zoom = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(GlCompositor::sanitized(zoomless).zoom, 1);
}

TEST(GlCompositorRecord, SceneVariantFollowsTheRecord)
{
    Uniforms u;
    u.maskCount = 2;
    u.maskParams[1].z = 1;
    u.hasBgImage = 1;
    u.linearBlend = 1;
    const QByteArray withBlur = GlCompositor::sceneDefinitions(u, true);
    EXPECT_TRUE(withBlur.contains("#define BG_MODE 2\n"));
    EXPECT_TRUE(withBlur.contains("#define MASK_COUNT 2\n"));
    EXPECT_TRUE(withBlur.contains("#define BLUR 1\n"));
    EXPECT_TRUE(withBlur.contains("#define P3 0\n"));
    EXPECT_TRUE(GlCompositor::sceneDefinitions(u, false).contains("#define BLUR 0\n"));
    // Near a mask area only its slots: the highlight slot alone reads no
    // blurred video; slots past the count are dropped.
    const QByteArray highlightOnly = GlCompositor::sceneDefinitions(u, true, false, false, false, false, 0b1001);
    EXPECT_TRUE(highlightOnly.contains("#define MASK_SLOTS 1\n"));
    EXPECT_TRUE(highlightOnly.contains("#define BLUR 0\n"));
    u.bgNone = 1;
    EXPECT_TRUE(GlCompositor::sceneDefinitions(u, false).contains("#define BG_MODE 0\n"));
}

// Overlapping masks share one area that names both slots; a mask apart
// has its own.
TEST(GlCompositorRecord, MaskAreasNameTheSlotsThatReachThem)
{
    Uniforms u;
    u.canvasSize = {200, 100};
    u.frameCenter = u.focus = {100, 50};
    u.frameHalfSize = {100, 50};
    u.videoSize = {200, 100};
    u.cropSize = {1, 1};
    u.maskCount = 3;
    u.maskRect[0] = {0.2f, 0.3f, 0.1f, 0.1f};
    u.maskRect[1] = {0.8f, 0.7f, 0.1f, 0.1f};
    u.maskRect[2] = {0.3f, 0.35f, 0.1f, 0.1f};
    for (int slot = 0; slot < 3; ++slot)
        u.maskParams[slot] = {0, 2, 0, 1};
    const auto areas = GlCompositor::maskAreaSlots(u, {200, 100});
    ASSERT_EQ(areas.size(), 2u);
    const auto& shared = areas[0].slotBits == 0b101u ? areas[0] : areas[1];
    const auto& apart = &shared == &areas[0] ? areas[1] : areas[0];
    EXPECT_EQ(shared.slotBits, 0b101u);
    EXPECT_EQ(apart.slotBits, 0b010u);
    EXPECT_TRUE(shared.bounds.contains(QRect(20, 55, 60, 25))); // both boxes (GL rows)
    EXPECT_FALSE(shared.bounds.intersects(apart.bounds));
}

} // namespace
} // namespace ostrel
