/*
 * Checks when an inline edit ends and that each end is reported once. FInlineTextField is tested
 * through its committed signal, FClickOutsideCommit through a callback that counts its calls. Both
 * are driven by clicks sent to a real window, at points worked out from the position of the
 * watched widget. The watcher has to be armed by a change from inactive to active before a click
 * counts.
 */
#include "ControlShots.h"
#include "TestWindow.h"

#include "uikit/FClickOutsideCommit.h"
#include "uikit/FInlineTextField.h"
#include "uikit/FLink.h"
#include "uikit/Theme.h"
#include "common/HangLimit.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// The commit count is never reset, so it reads 1, 2 and 3 after the three edits. An edit that
// committed twice would upset every later check.
TEST(InlineTextField, EndsOnReturnFocusChangeAndClickOutsideOnce)
{
    TestWindow window;
    auto* field = window.add(new FInlineTextField);
    auto* button = window.add(new QPushButton(QStringLiteral("Other")));
    QSignalSpy commits(field, &FInlineTextField::committed);
    QSignalSpy buttonClicks(button, &QPushButton::clicked);
    field->setValueText(QStringLiteral("0.42, 0, 0.58, 1"));

    // A click inside keeps editing.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, field->height() / 2));
    ASSERT_TRUE(field->isEditing());
    // Two pixels in from the right edge is still inside the field.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 2, field->height() / 2));
    EXPECT_TRUE(field->isEditing());
    // Updates of the caller's value do not replace typing.
    QTest::keyClicks(field, QStringLiteral("x"));
    field->setValueText(QStringLiteral("replaced"));
    EXPECT_TRUE(field->text().endsWith(QLatin1Char('x')));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(field->isEditing());
    // Exactly one commit so far: neither the second click inside nor the new caller value ended
    // the edit, and Return did so once.
    EXPECT_EQ(commits.count(), 1);

    // A right click outside (on the window's background, which takes no
    // focus) ends nothing.
    field->setFocus();
    // Gaining focus is enough to start an edit, with no click needed.
    ASSERT_TRUE(waitUntil([&] { return field->isEditing(); }));
    QTest::mouseClick(&window, Qt::RightButton, {}, QPoint(window.width() - 5, window.height() - 5));
    EXPECT_TRUE(field->isEditing());
    // 1 px outside the field ends editing; the click still reaches the button.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(field->isEditing());
    // This click lands outside the field and can also take its focus. Even if both happen, the
    // edit may commit only once.
    EXPECT_EQ(commits.count(), 2);
    EXPECT_EQ(buttonClicks.count(), 1);
    // Converted to window coordinates because the clicks below are sent to the window. The field's
    // last column is width() - 1, so width() + 1 lies just past its right edge.
    const QPoint justOutside = field->mapTo(&window, QPoint(field->width() + 1, 1));
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->isEditing(); }));
    QTest::mouseClick(&window, Qt::LeftButton, {}, justOutside);
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(commits.count(), 3);

    // Not editing: clicks change nothing.
    QTest::mouseClick(&window, Qt::LeftButton, {}, justOutside);
    EXPECT_EQ(commits.count(), 3);
}

TEST(InlineTextField, ClicksInAnotherWindowLeaveItEditing)
{
    TestWindow window;
    auto* field = window.add(new FInlineTextField);
    TestWindow other;
    window.activateWindow();
    // Opening the second window may have taken the activation, so the first must be active again
    // before its field can get the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, test::hangLimitMs()));
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->isEditing(); }));
    QSignalSpy commits(field, &FInlineTextField::committed);
    // Delivered without activating the other window, as a click-through.
    QTest::mousePress(other.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    // Press and release go to the window handle and not to a widget, so they take Qt's normal
    // route through the other window.
    QTest::mouseRelease(other.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(commits.count(), 0);
}

TEST(ClickOutsideCommit, ArmsOnlyOnAChangeAndHonoursTheMargin)
{
    TestWindow window;
    auto* view = window.add(new QWidget);
    // The fixed size makes the offsets below exact: the view covers x from 0 to 99 and y from 0 to
    // 25.
    view->setFixedSize(100, 26);
    window.settle();
    int commits = 0;
    auto* watcher = new FClickOutsideCommit(view, true, [&] { ++commits; });
    const QPoint origin = view->mapTo(&window, QPoint(0, 0));
    // Offsets count from the view's top left corner. Events are processed after the click so that
    // a commit left in the queue has run before the caller looks at the counter.
    const auto clickAt = [&](QPoint offset, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(&window, button, {}, origin + offset);
        QCoreApplication::processEvents();
    };

    clickAt({50, 60}); // initially active: not armed
    EXPECT_EQ(commits, 0);
    // Switched off and on twice on purpose: arming again must not leave two watchers that each
    // report the same click.
    watcher->setActive(false);
    watcher->setActive(true);
    watcher->setActive(false);
    watcher->setActive(true);
    EXPECT_TRUE(watcher->armed());

    struct Case {
        QPoint offset;
        Qt::MouseButton button;
        int expected;
    };
    // Clicks 3 px away count as inside and clicks 5 px away as outside, so the margin's limit lies
    // between the two.
    const Case cases[] = {
        {{50, 26 + 3}, Qt::LeftButton, 0},  // 3 px below: inside the margin
        {{-3, 10}, Qt::LeftButton, 0},      // 3 px left
        {{50, 10}, Qt::LeftButton, 0},      // inside
        {{50, 26 + 5}, Qt::LeftButton, 1},  // 5 px below
        {{105, 10}, Qt::LeftButton, 1},     // 5 px right
        {{50, 80}, Qt::RightButton, 0},     // other buttons never count
        {{50, 80}, Qt::MiddleButton, 0},
    };
    for (const Case& c : cases) {
        commits = 0;
        clickAt(c.offset, c.button);
        // For an expected 0 this holds at once, so a stray commit is caught only because clickAt
        // has already processed events. For an expected 1 it waits for the commit, and the check
        // after it catches a second one.
        EXPECT_TRUE(waitUntil([&] { return commits == c.expected; }))
            << c.offset.x() << "," << c.offset.y();
        // Exactly one watcher: never more than one commit per click.
        EXPECT_EQ(commits, c.expected);
    }

    watcher->setActive(false);
    commits = 0;
    clickAt({50, 80});
    EXPECT_EQ(commits, 0);

    watcher->setActive(true);
    view->hide(); // gone from the screen: disarmed
    // Hiding disarms the watcher immediately, before any events are processed.
    EXPECT_FALSE(watcher->armed());
    clickAt({50, 80});
    EXPECT_EQ(commits, 0);
    // The watcher goes with the view, so its pointer must not be used from here on. The clicks
    // still work because they need only the window and the origin saved earlier.
    delete view; // and destroying it removes the watcher
    clickAt({50, 80});
    EXPECT_EQ(commits, 0);
}

TEST(InlineTextField, Screenshots)
{
    for (const bool dark : {true, false}) {
        AppearanceScope appearance(dark);
        TestWindow window;
        auto* field = window.add(new FInlineTextField);
        field->setValueText(QStringLiteral("0.42, 0, 0.58, 1"));
        field->setFixedWidth(160);
        saveControlShot(field, QStringLiteral("inline-text-field"));
        auto* link = window.add(new FLink(QStringLiteral("Open the folder"), Theme::label()));
        saveControlShot(link, QStringLiteral("link"));
        QTest::mouseMove(link, QPoint(5, 5));
        // Hovering removes the underline. The picture waits for that, and the assertion stops the
        // test before a wrong state is saved under the hovered name.
        ASSERT_TRUE(waitUntil([&] { return !link->underlined(); }));
        saveControlShot(link, QStringLiteral("link-hovered"));
        QTest::mouseMove(&window, QPoint(window.width() - 2, window.height() - 2));
        EXPECT_TRUE(waitUntil([&] { return link->underlined(); }));
    }
}

} // namespace
} // namespace ostrel
