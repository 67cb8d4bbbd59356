// The CPU side of the sprites: our arrow and the text chips' images.

#include "compose/compositor/ArrowCursorImage.h"
#include "compose/compositor/KeystrokeImage.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// Scans column by column, so the first hit is the leftmost. Any alpha above zero counts, even a
// faint smoothed edge, and a fully transparent or empty image gives -1.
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
    // One point right of the hot spot and five below it: (5, 8) in points, which is pixel (10, 16)
    // at the two pixels per point that the expected sizes imply.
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
    // Each starts at the value that fails its check, so a sprite without solid ink cannot pass.
    // Pixels with alpha of 200 or less are skipped because smoothed edges do not show the ink's
    // own colour.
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
    // The longer line sets the width, so its ink has to begin near column 20 even though the short
    // line is pushed right. The upper bound catches a sprite wider than its longest line needs.
    EXPECT_GE(leftmostInkColumn(image), 20);
    EXPECT_LE(leftmostInkColumn(image), 26);
}

} // namespace
} // namespace ostrel
