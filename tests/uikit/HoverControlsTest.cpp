/*
 * Moves and presses the mouse on buttons, toggle rows and info dots, then checks their sizes,
 * signals and hover fades. Where fades matter, a ManualAnimationTime replaces real time: the
 * pointer moves first, then the test raises nowMs and reads or captures the result. The last test
 * asserts nothing itself and saves pictures of each control's states, once per appearance.
 */
#include "ControlShots.h"
#include "TestWindow.h"

#include "uikit/FButton.h"
#include "uikit/FButtonStyle.h"
#include "uikit/FHover.h"
#include "uikit/FSwitch.h"
#include "uikit/FToggleRow.h"
#include "uikit/InfoDot.h"
#include "uikit/Theme.h"
#include "uikit/Tooltip.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// The centre lies inside the widget whatever its size, so this counts as entering it.
void pointAt(QWidget* widget)
{
    QTest::mouseMove(widget, widget->rect().center());
}

// Aims at the last pixel still inside the window, in the bottom right corner. It works as long as
// no control under test reaches that corner.
void pointAway(TestWindow& window)
{
    QTest::mouseMove(&window, QPoint(window.width() - 1, window.height() - 1));
}

// The steps of 75, 30 and 45 ms add up to 150 ms, at which the fade is complete in either
// direction.
TEST(Hover, FadesInAndOutOverAFifthOfASecondEaseInOut)
{
    ManualAnimationTime time;
    TestWindow window;
    auto* target = window.add(new QWidget);
    target->setFixedSize(60, 26);
    window.settle();
    auto* hover = new FHover(target);
    QSignalSpy changes(hover, &FHover::hoveringChanged);

    pointAt(target);
    // Entering the widget is waited for in real time, but the fade stands still meanwhile, so the
    // progress below is exactly 0.
    ASSERT_TRUE(waitUntil([&] { return hover->hovering(); }));
    EXPECT_DOUBLE_EQ(hover->progress(), 0);
    time.nowMs += 75;
    EXPECT_NEAR(hover->progress(), 0.5, 0.01); // the middle of a symmetric curve
    // Now at 105 of 150 ms. A linear fade would stand at 0.7 here, so a value above that shows the
    // curve is eased.
    time.nowMs += 30;
    EXPECT_GT(hover->progress(), 0.7); // ease-in-out: fastest in the middle
    time.nowMs += 45;
    EXPECT_DOUBLE_EQ(hover->progress(), 1);

    pointAway(window);
    ASSERT_TRUE(waitUntil([&] { return !hover->hovering(); }));
    time.nowMs += 150;
    EXPECT_DOUBLE_EQ(hover->progress(), 0);
    // One change on entering and one on leaving. A flicker in between would raise the count.
    EXPECT_EQ(changes.count(), 2);
    // Halfway between alpha 0 and 255 is 127.5, and 128 shows that the mix rounds instead of
    // cutting off.
    EXPECT_EQ(FHover::mix(QColor(0, 0, 0, 0), QColor(255, 255, 255, 255), 0.5).alpha(), 128);
}

TEST(Buttons, SizesAndPressedLook)
{
    TestWindow window(400);
    auto* primary = window.add(new FButton(std::make_unique<FPrimaryButtonStyle>(Theme::accent()), QStringLiteral("Export")));
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    // Without margins or a neighbour to share with, the sizes below come from the buttons
    // themselves. The stretch at the end soaks up the spare width, so the secondary button is not
    // widened.
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* secondary = new FButton(std::make_unique<FSecondaryButtonStyle>(), QStringLiteral("Cancel"));
    auto* accessory = new FButton(std::make_unique<FAccessoryButtonStyle>(), QString());
    accessory->setSymbol(QStringLiteral("xmark"));
    rowLayout->addWidget(secondary);
    rowLayout->addWidget(accessory);
    rowLayout->addStretch(1);
    window.add(row);

    // Of the window's 400 px, 40 are not available to its content, which leaves 360 for a button
    // that fills the width.
    EXPECT_EQ(primary->width(), 400 - 40); // fills its container
    EXPECT_EQ(secondary->width(), secondary->sizeHint().width()); // keeps its label's width
    EXPECT_LT(secondary->width(), 200);
    EXPECT_EQ(accessory->size(), QSize(20, 18));

    QSignalSpy clicks(secondary, &QAbstractButton::clicked);
    QTest::mouseClick(secondary, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(ToggleRow, InfoDotAndDisabledState)
{
    TestWindow window;
    auto* plain = window.add(new FToggleRow(QStringLiteral("Show clicks"), false));
    auto* explained = window.add(new FToggleRow(QStringLiteral("Motion blur"), true, QStringLiteral("Blurs fast moves")));
    // Only a row given a help text gets a dot, so callers must expect a null pointer from
    // infoDot().
    EXPECT_EQ(plain->infoDot(), nullptr);
    ASSERT_NE(explained->infoDot(), nullptr);
    EXPECT_EQ(explained->infoDot()->accessibleName(), QStringLiteral("Blurs fast moves"));
    // The help text serves twice, as the dot's accessible name and as its tooltip, so a change to
    // one must keep the other in step.
    TooltipAttachment* tip = TooltipAttachment::of(explained->infoDot());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->text(), QStringLiteral("Blurs fast moves"));
    EXPECT_DOUBLE_EQ(tip->delaySeconds(), 0.15);

    QSignalSpy toggles(plain, &FToggleRow::toggled);
    QTest::mouseClick(plain->toggleSwitch(), Qt::LeftButton);
    EXPECT_TRUE(plain->isOn());
    // Fixes the count at one before the row is disabled, so that a second signal can be told apart
    // later.
    ASSERT_EQ(toggles.count(), 1);

    plain->setEnabled(false);
    // The cast gives null if the row has no effect or one of another kind, and the assertion stops
    // the test before the pointer is used.
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(plain->graphicsEffect());
    ASSERT_NE(dim, nullptr);
    EXPECT_DOUBLE_EQ(dim->opacity(), 0.4);
    // Qt delivers no mouse clicks to a disabled widget, so both the state and the signal count
    // must stay as they were.
    QTest::mouseClick(plain->toggleSwitch(), Qt::LeftButton);
    EXPECT_TRUE(plain->isOn());
    EXPECT_EQ(toggles.count(), 1);
}

TEST(HoverControls, Screenshots)
{
    ManualAnimationTime time;
    for (const bool dark : {true, false}) {
        AppearanceScope appearance(dark);
        TestWindow window;
        auto* primary = window.add(new FButton(std::make_unique<FPrimaryButtonStyle>(Theme::accent()), QStringLiteral("Export")));
        saveControlShot(primary, QStringLiteral("button-primary"));
        pointAt(primary);
        // 200 ms is more than the 150 ms fade, so the picture shows the finished hover and not a
        // frame in between.
        time.nowMs += 200;
        saveControlShot(primary, QStringLiteral("button-primary-hovered"));
        QTest::mousePress(primary, Qt::LeftButton);
        saveControlShot(primary, QStringLiteral("button-primary-pressed"));
        // The button is held down while its picture is taken and released afterwards, so that the
        // next control does not start with a press still in progress.
        QTest::mouseRelease(primary, Qt::LeftButton);

        auto* secondary = window.add(new FButton(std::make_unique<FSecondaryButtonStyle>(), QStringLiteral("Cancel")));
        saveControlShot(secondary, QStringLiteral("button-secondary"));
        pointAt(secondary);
        time.nowMs += 200;
        saveControlShot(secondary, QStringLiteral("button-secondary-hovered"));

        auto* accessory = window.add(new FButton(std::make_unique<FAccessoryButtonStyle>(), QString()));
        accessory->setSymbol(QStringLiteral("xmark"));
        saveControlShot(accessory, QStringLiteral("button-accessory"));
        pointAt(accessory);
        time.nowMs += 200;
        saveControlShot(accessory, QStringLiteral("button-accessory-hovered"));
        QTest::mousePress(accessory, Qt::LeftButton);
        // The pressed accessory gets time of its own before its picture, unlike the primary button
        // above, which is captured right after the press.
        time.nowMs += 200;
        saveControlShot(accessory, QStringLiteral("button-accessory-pressed"));
        QTest::mouseRelease(accessory, Qt::LeftButton);
        // Takes the pointer off the accessory button so that no hover carries over into the toggle
        // row pictures.
        pointAway(window);

        auto* on = window.add(new FToggleRow(QStringLiteral("Motion blur"), true, QStringLiteral("Blurs fast moves")));
        saveControlShot(on, QStringLiteral("toggle-row-on"));
        auto* off = window.add(new FToggleRow(QStringLiteral("Show clicks"), false));
        saveControlShot(off, QStringLiteral("toggle-row-off"));
        off->setEnabled(false);
        saveControlShot(off, QStringLiteral("toggle-row-disabled"));

        auto* dot = window.add(new InfoDot(QStringLiteral("Help")));
        saveControlShot(dot, QStringLiteral("info-dot"));
        pointAt(dot);
        time.nowMs += 200;
        saveControlShot(dot, QStringLiteral("info-dot-hovered"));
        pointAway(window);
    }
}

} // namespace
} // namespace ostrel
