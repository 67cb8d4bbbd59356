/*
 * Checks the checkerboard painter and the colour picker, sending the picker made-up mouse and key
 * events and comparing what it shows with what it reports. Picker wraps one AreaColorPicker; its
 * colorChanged lambda keeps the latest colour in bound and counts the calls in writes. Events go
 * through sendEvent, which returns after delivery, so a test can read both right after a gesture.
 * A move continues what the press before it took hold of, so press has to come first.
 */
#include "uikit/AreaColorPicker.h"
#include "uikit/Checkerboard.h"
#include "uikit/ColorText.h"
#include "uikit/Theme.h"

#include "UikitScreenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

struct Picker {
    Picker(QColor start, bool opacity) : picker(start, opacity)
    {
        // The coordinates in the tests rest on this width: x = 216 is the right edge of the colour
        // area, and the hue knob has 148 px to travel.
        picker.resize(216, picker.sizeHint().height());
        // Connected before show(), so a colour written merely by showing the picker would be
        // counted.
        QObject::connect(&picker, &AreaColorPicker::colorChanged, [this](const QColor& c) { bound = c; ++writes; });
        picker.show();
    }
    void press(QPointF at, Qt::MouseEventFlags = {})
    {
        QMouseEvent down(QEvent::MouseButtonPress, at, picker.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(&picker, &down);
    }
    void move(QPointF at)
    {
        QMouseEvent drag(QEvent::MouseMove, at, picker.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&picker, &drag);
    }
    void type(const QString& text, Qt::Key key)
    {
        picker.rgbField()->setText(text);
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(picker.rgbField(), &event);
    }
    AreaColorPicker picker;
    QColor bound;
    int writes = 0;
};

} // namespace

TEST(Checkerboard, DrawsPartialChecksWithGreyTopLeft)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // The far edge counts too: 16 / 4 = 4 gives columns and rows 0..4, so 25 checks, of which the
    // 13 with an even column plus row are grey.
    EXPECT_EQ(Checkerboard::paint(painter, QRectF(0, 0, 16, 16), 4), 13);
    EXPECT_EQ(Checkerboard::paint(painter, QRectF(0, 0, 10, 3), 4), 2); // rows 0, columns 0..2
    // Zero and NaN are no usable check size: nothing is counted, where dividing by them would give
    // no finite number of columns.
    EXPECT_EQ(Checkerboard::paint(painter, QRectF(0, 0, 16, 16), 0), 0);
    EXPECT_EQ(Checkerboard::paint(painter, QRectF(0, 0, 16, 16), qQNaN()), 0);
    Checkerboard::paint(painter, QRectF(0, 0, 16, 16), 4);
    painter.end();
    EXPECT_EQ(image.pixelColor(1, 1), QColor(191, 191, 191));
    EXPECT_EQ(image.pixelColor(5, 1), QColor(Qt::white));
}

TEST(AreaColorPicker, OpensOnBlackAndWhite)
{
    Picker black(Qt::black, true);
    EXPECT_EQ(black.picker.hue(), 0);
    EXPECT_EQ(black.picker.brightness(), 0);
    EXPECT_EQ(black.picker.rgbText(), "RGB(0, 0, 0)");
    EXPECT_EQ(black.writes, 0) << "showing writes nothing";
    // Dragging to the top-right corner (and beyond) gives pure red.
    black.press(QPointF(5, 100));
    // Both coordinates are clamped: x = 400 becomes full saturation and y = -50 full brightness,
    // which with the hue of 0 that black opens on is FF0000.
    black.move(QPointF(400, -50));
    EXPECT_EQ(ColorText::hexText(black.bound), "FF0000");

    Picker white(Qt::white, true);
    EXPECT_EQ(white.picker.saturation(), 0);
    EXPECT_EQ(white.picker.brightness(), 1);
    EXPECT_EQ(white.picker.hue(), 0);
    Picker invalid(QColor(), false);
    EXPECT_EQ(invalid.picker.rgbText(), "RGB(255, 255, 255)") << "an unreadable colour opens as white";
}

TEST(AreaColorPicker, HueSurvivesGreyAndClicksMoveTheKnob)
{
    Picker picker(QColor::fromHsvF(0.5f, 1, 1), false);
    picker.press(QPointF(0, 95)); // saturation 0: a grey
    // A grey has no hue of its own, so the picker has to hold the hue apart from the colour; read
    // back from the grey, it would be lost and the next press in the corner would not give 00FFFF.
    EXPECT_NEAR(picker.picker.hue(), 0.5, 0.001);
    picker.press(QPointF(216, 0));
    EXPECT_EQ(ColorText::hexText(picker.bound), "00FFFF");
    // The hue knob moves over 216 - 44 - 10 - 14 = 148 px; its centre follows.
    const QRectF hue = picker.picker.hueSliderRect();
    EXPECT_DOUBLE_EQ(hue.width() - AreaColorPicker::kKnobWidth, 148);
    // Half a knob (7) plus half the travel (74) puts the centre at 74 / 148 = 0.5. The move to the
    // left edge then works out at -7 / 148 and is clamped to 0.
    picker.press(QPointF(hue.left() + 7 + 74, hue.center().y()));
    EXPECT_NEAR(picker.picker.hue(), 0.5, 0.001);
    picker.move(QPointF(hue.left(), hue.center().y()));
    EXPECT_EQ(picker.picker.hue(), 0);
}

TEST(AreaColorPicker, OpacityWrittenOnlyWhenSupported)
{
    Picker opaqueOnly(QColor(10, 20, 30, 128), false);
    opaqueOnly.press(QPointF(100, 100));
    EXPECT_EQ(opaqueOnly.bound.alpha(), 255) << "written back opaque as soon as anything changes";

    Picker translucent(QColor(10, 20, 30, 128), true);
    EXPECT_NEAR(translucent.picker.alpha(), 128 / 255.0, 0.01);
    const QRectF alpha = translucent.picker.alphaSliderRect();
    translucent.press(QPointF(alpha.right(), alpha.center().y()));
    EXPECT_EQ(translucent.bound.alpha(), 255);
    translucent.move(QPointF(alpha.left() - 30, alpha.center().y()));
    EXPECT_EQ(translucent.bound.alpha(), 0);
    EXPECT_TRUE(opaqueOnly.picker.alphaSliderRect().isEmpty());
}

TEST(AreaColorPicker, RgbFieldCommitsOnReturnAndEscape)
{
    Picker picker(QColor(0, 0, 255, 102), true);
    picker.type("255 128 0", Qt::Key_Return);
    // This orange lies in the first sixth of the hue circle: 128 / 255 / 6 = 0.0837.
    EXPECT_NEAR(picker.picker.hue(), 0.0837, 0.0005);
    EXPECT_EQ(picker.picker.saturation(), 1);
    EXPECT_EQ(picker.picker.brightness(), 1);
    EXPECT_EQ(picker.bound.alpha(), 102) << "alpha kept";
    EXPECT_EQ(picker.picker.rgbText(), "RGB(255, 128, 0)");

    picker.type("61 125 255", Qt::Key_Return);
    EXPECT_EQ(picker.picker.rgbText(), "RGB(61, 125, 255)");
    picker.type("255 128 0", Qt::Key_Return);
    const int writes = picker.writes;
    // One text has too few numbers, the other a channel above 255; both must leave the colour, the
    // shown text and the write count as they were.
    for (const char* rejected : {"12 34", "300 0 0"}) {
        picker.type(rejected, Qt::Key_Return);
        EXPECT_EQ(picker.picker.rgbText(), "RGB(255, 128, 0)");
    }
    EXPECT_EQ(picker.writes, writes);
    picker.type("RGB(0, 0, 0)", Qt::Key_Escape);
    EXPECT_EQ(ColorText::hexText(picker.bound), "000000") << "Escape commits";
}

TEST(AreaColorPicker, SampledColourKeepsAlphaAndCancelChangesNothing)
{
    Picker picker(QColor(0, 0, 0, 51), true);
    std::function<void(std::optional<QColor>)> pending;
    // This sampler only keeps the callback, so the test decides when and how sampling ends:
    // nullopt for a cancel, a colour for a pick.
    picker.picker.setSampler([&](QWidget*, std::function<void(std::optional<QColor>)> done) { pending = done; });
    picker.picker.samplerButton()->click();
    ASSERT_TRUE(pending);
    pending(std::nullopt);
    EXPECT_EQ(picker.writes, 0);
    picker.picker.samplerButton()->click();
    pending(QColor(0, 128, 255, 10));
    EXPECT_EQ(ColorText::hexText(picker.bound), "0080FF");
    EXPECT_EQ(picker.bound.alpha(), 51);
}

TEST(AreaColorPicker, Screenshots)
{
    for (bool dark : {true, false}) {
        Theme::setManualDark(dark);
        for (bool opacity : {true, false}) {
            Picker picker(QColor(61, 125, 255, 160), opacity);
            EXPECT_TRUE(test::saveUikitScreenshot(&picker.picker,
                                                  QStringLiteral("color-picker-%1-%2")
                                                      .arg(opacity ? "alpha" : "opaque", dark ? "dark" : "light"),
                                                  Theme::panelSurface()));
        }
    }
    // The theme is shared by the whole program, so dark is put back for tests that run later.
    Theme::setManualDark(true);
}
