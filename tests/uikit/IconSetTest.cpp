#include "uikit/IconSet.h"
#include "uikit/Theme.h"

#include "UikitScreenshot.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

int inkedPixels(const QImage& image, QColor* sample = nullptr)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) {
                ++count;
                if (sample)
                    *sample = image.pixelColor(x, y);
            }
    return count;
}

} // namespace

TEST(IconSet, EveryIconRendersTintedInk)
{
    const QStringList names = IconSet::names();
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        const QImage image = IconSet::pixmap(name, QSize(16, 16), QColor(255, 0, 0), 2.0).toImage();
        QColor ink;
        EXPECT_GT(inkedPixels(image, &ink), 8) << name.toStdString();
        EXPECT_EQ(ink.red(), 255) << name.toStdString();
        EXPECT_EQ(ink.green(), 0) << name.toStdString();
    }
}

TEST(IconSet, FilledIconsKeepTheirKnockedOutMark)
{
    // The tick inside "checkmark.circle.fill" stays a hole, not tint.
    const QImage disc = IconSet::pixmap("checkmark.circle.fill", QSize(48, 48), Qt::black).toImage();
    EXPECT_EQ(qAlpha(disc.pixel(1, 1)), 0);     // outside the disc
    EXPECT_GT(qAlpha(disc.pixel(24, 10)), 200); // the disc above the tick
    EXPECT_LT(qAlpha(disc.pixel(21, 31)), 60);  // the tick's corner is a hole
}

// A line drawn at the width asked, whatever the size of the icon: the ink
// across the "minus" bar sums to the width (antialiased edges included).
// The default keeps the drawing's own width, which scales with the icon.
TEST(IconSet, LinesTakeTheWidthAskedAtAnySize)
{
    const auto across = [](int side, qreal strokeWidth) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        IconSet::paint(painter, QRectF(0, 0, side, side), QStringLiteral("minus"), Qt::black, strokeWidth);
        painter.end();
        double ink = 0;
        for (int y = 0; y < side; ++y)
            ink += qAlpha(image.pixel(side / 2, y)) / 255.0;
        return ink;
    };
    for (int side : {11, 16, 32}) {
        SCOPED_TRACE(side);
        EXPECT_NEAR(across(side, 1.5), 1.5, 0.12);
        EXPECT_NEAR(across(side, 0), 1.8 * side / 24, 0.12);
    }
}

TEST(IconSet, MissingNameDrawsAPlaceholder)
{
    EXPECT_FALSE(IconSet::contains("no.such.symbol"));
    for (int i = 0; i < 2; ++i) { // the second draw must not log again or fail
        const QImage image = IconSet::pixmap("no.such.symbol", QSize(16, 16), Qt::white).toImage();
        EXPECT_GT(inkedPixels(image), 16);
    }
    QImage empty(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&empty);
    IconSet::paint(painter, QRectF(), "checkmark", Qt::white); // zero size: nothing, no crash
}

TEST(IconSet, SheetScreenshotInBothThemes)
{
    const QStringList names = IconSet::names();
    const int columns = 10, cell = 28;
    for (bool dark : {true, false}) {
        Theme::setManualDark(dark);
        const int rows = int(names.size() + columns - 1) / columns;
        QImage sheet(QSize(columns * cell, rows * cell) * 2, QImage::Format_ARGB32_Premultiplied);
        sheet.setDevicePixelRatio(2);
        sheet.fill(Theme::panelSurface());
        QPainter painter(&sheet);
        for (int i = 0; i < names.size(); ++i)
            IconSet::paint(painter, QRectF((i % columns) * cell + 6, (i / columns) * cell + 6, 16, 16), names[i],
                           Theme::primaryText());
        painter.end();
        EXPECT_TRUE(test::saveUikitImage(sheet, dark ? "icons-dark" : "icons-light"));
    }
    Theme::setManualDark(true);
}
