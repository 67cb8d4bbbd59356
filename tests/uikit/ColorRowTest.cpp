/*
 * Drives two colour rows in a shown panel and checks what they display, edit and report. The
 * fixture builds one row with a label and opacity and one with neither, and records the first
 * row's colorChanged calls in written and writes. click goes through the window, so Qt picks the
 * widget that is hit, while drag and key address one widget directly. An entry opens by a click,
 * Tab or a begin call and ends by a key, a commit call or a click elsewhere; waitUntil covers
 * steps that may finish only once the event loop runs.
 */
#include "uikit/AreaColorPicker.h"
#include "uikit/ColorRow.h"
#include "uikit/ColorText.h"
#include "uikit/FieldFocusOrder.h"
#include "uikit/FieldTabPanel.h"
#include "uikit/NoInsetTextField.h"
#include "uikit/Theme.h"

#include "UikitScreenshot.h"
#include "common/EventLoopWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// A panel with a Tab order and two colour rows, as the inspector has.
class ColorRowTest : public ::testing::Test {
protected:
    ColorRowTest()
    {
        FieldTabPanel::install(&panel, new FieldFocusOrder);
        auto* layout = new QVBoxLayout(&panel);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(12);
        first = new ColorRow("Background", QColor(61, 125, 255, 102), true);
        second = new ColorRow("", QColor(Qt::red), false);
        layout->addWidget(first);
        layout->addWidget(second);
        // Only the first row is watched, so checks on the second read its state directly.
        QObject::connect(first, &ColorRow::colorChanged, [this](const QColor& c) { written = c; ++writes; });
        panel.resize(260, 120);
        panel.show();
        panel.activateWindow();
        // Keyboard focus takes effect only in an active window, and activation arrives
        // asynchronously, so wait for it before a test body runs.
        test::waitUntil([this] { return panel.isActiveWindow(); });
    }

    // A press and release as the window system delivers them.
    void click(QWidget* target, QPointF at = QPointF(-1, -1))
    {
        // A negative x, as in the default, stands for the middle of the target.
        if (at.x() < 0)
            at = QRectF(target->rect()).center();
        const QPointF inWindow = target->mapTo(&panel, at);
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, inWindow, inWindow, target->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
            // Sent to the window and not to the target, so a child lying over the target at this
            // point gets the click, as it would from a real mouse.
            QApplication::sendEvent(panel.windowHandle(), &event);
        }
        QApplication::processEvents();
    }
    void drag(QWidget* target, qreal dx)
    {
        const QPointF start = QRectF(target->rect()).center();
        auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, at, target->mapToGlobal(at), Qt::LeftButton, buttons, {});
            QApplication::sendEvent(target, &event);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        // Four equal steps, for dx = 90 at 22.5, 45, 67.5 and 90 px, so the target sees a growing
        // drag and not a single jump.
        for (int step = 1; step <= 4; ++step)
            send(QEvent::MouseMove, start + QPointF(dx * step / 4, 0), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, start + QPointF(dx, 0), Qt::NoButton);
    }
    void key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = {})
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &event);
        // Runs what the key posted to the event loop, so that the caller sees its effect.
        QApplication::processEvents();
    }
    void type(QLineEdit* field, const QString& text, int finish)
    {
        field->setText(text);
        key(field, finish);
    }

    QWidget panel;
    ColorRow* first = nullptr;
    ColorRow* second = nullptr;
    QColor written;
    int writes = 0;
};

} // namespace

TEST_F(ColorRowTest, ShowsHexAndAlphaAndLaysOutByLabel)
{
    EXPECT_EQ(first->hexDisplayText(), "3D7DFF");
    EXPECT_EQ(first->alphaDisplayText(), "40%");
    EXPECT_GT(first->hexBox()->y(), 0) << "the label line comes first";
    EXPECT_EQ(second->hexBox()->y(), 0) << "no label: the row starts with the boxes";
    EXPECT_EQ(second->alphaBox(), nullptr);
    EXPECT_EQ(first->alphaBox()->width(), 56);
    EXPECT_EQ(first->hexBox()->height(), 26);
}

TEST_F(ColorRowTest, HexCommitKeepsOrDropsOpacity)
{
    click(first->hexBox(), QPointF(60, 13));
    ASSERT_TRUE(first->editingHex());
    EXPECT_EQ(first->hexField()->text(), "3D7DFF");
    type(first->hexField(), "dark red", Qt::Key_Return);
    EXPECT_FALSE(first->editingHex());
    EXPECT_EQ(ColorText::hexText(written), "A32D2D");
    EXPECT_EQ(written.alpha(), 102) << "a translucent colour keeps its opacity";

    ColorRow opaque("", QColor(10, 20, 30, 50), false);
    // This row is never shown, so its entry is opened and committed by calls instead of clicks and
    // keys.
    opaque.beginHex();
    opaque.hexField()->setText("#fff");
    opaque.commitHex();
    EXPECT_EQ(opaque.color(), QColor(255, 255, 255, 255)) << "without opacity a committed hex is opaque";
}

TEST_F(ColorRowTest, BadTextsChangeNothingAndEscapeCommits)
{
    first->beginHex();
    type(first->hexField(), "zzz", Qt::Key_Return);
    // The count matters as well as the text: reporting the old colour again would look like an
    // edit to a listener.
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(first->hexDisplayText(), "3D7DFF");

    first->beginAlpha();
    type(first->alphaField(), "150", Qt::Key_Return);
    EXPECT_EQ(writes, 0) << "out of range is dropped, not clamped";
    EXPECT_EQ(first->alphaDisplayText(), "40%");

    first->beginAlpha();
    type(first->alphaField(), "0", Qt::Key_Escape);
    EXPECT_FALSE(first->editingAlpha());
    EXPECT_EQ(written.alpha(), 0) << "Escape commits";

    first->beginHex();
    type(first->hexField(), "00ff00", Qt::Key_Escape);
    EXPECT_EQ(ColorText::hexText(first->color()), "00FF00");
}

TEST_F(ColorRowTest, AlphaDragSpansTheRangeIn180Pixels)
{
    // 180 px stand for 100 %, so 90 px add 50 to the opening 40. Each drag starts from the value
    // the last one left: 500 px would add about 278 to 90 and stops at 100, and -1000 px stop at
    // 0.
    drag(first->alphaBox(), 90);
    EXPECT_EQ(ColorText::alphaPercent(written), 90) << "40 % + 90 px";
    EXPECT_FALSE(first->editingAlpha()) << "a drag is not a click";
    drag(first->alphaBox(), 500);
    EXPECT_EQ(ColorText::alphaPercent(written), 100);
    drag(first->alphaBox(), -1000);
    EXPECT_EQ(ColorText::alphaPercent(written), 0);

    // A drag that comes back to its start restores the start value.
    first->setColor(QColor(0, 0, 0, 128));
    // drag() releases at its far end, so the way back is sent by hand. The 40 px raise the alpha
    // from 128 to about 185 (0.502 + 40 / 180 = 0.724); back at zero distance it has to be exactly
    // 128, so no rounding from the steps may pile up.
    const QPointF start = QRectF(first->alphaBox()->rect()).center();
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, at, first->alphaBox()->mapToGlobal(at), Qt::LeftButton, buttons, {});
        QApplication::sendEvent(first->alphaBox(), &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPointF(40, 0), Qt::LeftButton);
    send(QEvent::MouseMove, start, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start, Qt::NoButton);
    EXPECT_EQ(written.alpha(), 128);

    click(first->alphaBox());
    EXPECT_TRUE(first->editingAlpha()) << "a plain click edits";
}

TEST_F(ColorRowTest, ClickingAnotherEntryCommitsThisOneAndTabMoves)
{
    click(first->hexBox(), QPointF(60, 13));
    ASSERT_TRUE(first->editingHex());
    first->hexField()->setText("navy");
    click(second->hexBox(), QPointF(60, 13));
    // The first entry may commit only after the click has been handled, so wait instead of
    // checking at once.
    test::waitUntil([&] { return !first->editingHex(); });
    EXPECT_FALSE(first->editingHex());
    EXPECT_EQ(ColorText::hexText(first->color()), "1F3F6E");
    EXPECT_TRUE(second->editingHex());

    // Ends the second entry first, so that only one entry is open when Tab is pressed.
    second->commitHex();
    first->beginHex();
    key(first->hexField(), Qt::Key_Tab);
    test::waitUntil([&] { return first->editingAlpha(); });
    EXPECT_TRUE(first->editingAlpha()) << "Tab goes from the hex entry to the alpha entry";
    EXPECT_FALSE(first->editingHex());
}

TEST_F(ColorRowTest, SwatchOpensThePickerBoundToTheRow)
{
    // static_cast checks nothing at run time, so this line needs the swatch to be a
    // QAbstractButton.
    static_cast<QAbstractButton*>(first->swatch())->click();
    AreaColorPicker* picker = first->picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->supportsOpacity());
    // 240 - 216 leaves 24 px of the popover beside the picker; 216 is also the width at which
    // ColorPickerTest lays the picker out.
    EXPECT_EQ(picker->window()->width(), 240);
    EXPECT_EQ(picker->width(), 216);
    picker->rgbField()->setText("255 0 0");
    key(picker->rgbField(), Qt::Key_Return);
    EXPECT_EQ(first->hexDisplayText(), "FF0000");
    EXPECT_EQ(written.alpha(), 102);
    test::saveUikitScreenshot(picker->window(), "color-row-popover-dark", Theme::panelSurface());
    picker->window()->close();
}

// One Escape in the picker's text field keeps what was typed and closes the
// popover.
TEST_F(ColorRowTest, OneEscapeCommitsAndClosesThePicker)
{
    static_cast<QAbstractButton*>(first->swatch())->click();
    AreaColorPicker* picker = first->picker();
    ASSERT_NE(picker, nullptr);
    // Closing may delete the popover, and a QPointer turns null then, so the last check accepts
    // gone as well as hidden. The colour is read from the row, which outlives the picker.
    QPointer<QWidget> popover = picker->window();
    ASSERT_TRUE(test::waitUntil([&] { return popover->isVisible(); }));
    picker->rgbField()->setFocus();
    picker->rgbField()->setText("0 255 0");
    key(picker->rgbField(), Qt::Key_Escape);
    EXPECT_EQ(first->hexDisplayText(), "00FF00");
    EXPECT_TRUE(!popover || !popover->isVisible());
}

TEST(ColorRowLook, ScreenshotsInBothThemes)
{
    for (bool dark : {true, false}) {
        // Set before the rows are built, so that they take their colours from this theme from the
        // start.
        Theme::setManualDark(dark);
        QWidget panel;
        auto* layout = new QVBoxLayout(&panel);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(12);
        layout->addWidget(new ColorRow("Background", QColor(61, 125, 255, 102), true));
        layout->addWidget(new ColorRow("", QColor(226, 75, 74), false));
        auto* pair = new QHBoxLayout;
        pair->setSpacing(1);
        // A leading and a trailing row with 1 px between them, to show the joined look.
        pair->addWidget(new ColorRow("", QColor(Qt::black), false, FFieldJoin::Leading));
        pair->addWidget(new ColorRow("", QColor(Qt::white), false, FFieldJoin::Trailing));
        layout->addLayout(pair);
        auto* editing = new ColorRow("Editing", QColor(0, 0, 0, 0), true);
        layout->addWidget(editing);
        panel.resize(260, 190);
        panel.show();
        // Opened after show(), so the shot has this row in its editing state, here on a colour
        // with alpha 0.
        editing->beginHex();
        EXPECT_TRUE(test::saveUikitScreenshot(&panel, dark ? "color-row-dark" : "color-row-light",
                                              Theme::panelSurface()));
    }
    Theme::setManualDark(true);
}
