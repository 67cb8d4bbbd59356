/*
 * Drives real clicks and key presses through a panel of number fields and checks how Tab moves
 * editing between them. Each field's box has a tab stop, and the stops inside an installed panel
 * register with a shared FieldFocusOrder, whose current() and target() the tests read next to the
 * boxes' own editing state. A typical test clicks a field to start editing, types, presses Tab,
 * then waits for the next box to report that it is editing. The remaining cases cover an inactive
 * window, modifier keys, disabled fields, fields with no panel and a panel with one field.
 */
#include "TestWindow.h"

#include "uikit/FScrubField.h"
#include "uikit/FSliderRow.h"
#include "uikit/FieldFocusOrder.h"
#include "uikit/FieldTabPanel.h"
#include "uikit/FieldTabStop.h"
#include "uikit/NoInsetTextField.h"
#include "uikit/NumberEntryBox.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// The range 0 to 100 holds the values typed in the tests, 7 and 33, so they are read back
// unchanged. The field has no parent yet, so the caller has to put it in a layout or window.
FScrubField* scrub(FFieldJoin join = FFieldJoin::None)
{
    FScrubField::Config config;
    config.lower = 0;
    config.upper = 100;
    config.joined = join;
    return new FScrubField(config);
}

// A panel of three fields: two side by side, one below.
struct Panel {
    // Members initialise in declaration order, so the window has to stay above the panel that is
    // added to it.
    TestWindow window;
    QWidget* panel = window.add(new QWidget);
    FieldFocusOrder* order = new FieldFocusOrder;
    FScrubField* left = scrub(FFieldJoin::Leading);
    FScrubField* right = scrub(FFieldJoin::Trailing);
    FSliderRow* below = nullptr;

    Panel()
    {
        FieldTabPanel::install(panel, order);
        auto* column = new QVBoxLayout(panel);
        auto* pair = new QHBoxLayout;
        pair->addWidget(left);
        pair->addWidget(right);
        column->addLayout(pair);
        FSliderRow::Config config;
        config.label = QStringLiteral("Size");
        config.upper = 100;
        // The row can only be built here, once its config is filled in, which is why the member
        // starts as nullptr.
        below = new FSliderRow(config);
        column->addWidget(below);
        window.settle();
    }
    // Returns the first box that is editing, in the order left, right, below. If two were editing
    // at once the later one would go unnoticed, so a test that cares about the field left behind
    // checks that box directly.
    NumberEntryBox* editing() const
    {
        for (NumberEntryBox* box : {left->box(), right->box(), below->valueBox()})
            if (box->isEditing())
                return box;
        return nullptr;
    }
};

TEST(FieldTab, TabAndShiftTabWalkTheReadingOrder)
{
    Panel p;
    // Three entries show that the slider row's inner value box registers just like the two scrub
    // fields.
    ASSERT_EQ(p.order->ordered().size(), 3u);
    QTest::mouseClick(p.left->box(), Qt::LeftButton, {}, QPoint(20, 13));
    ASSERT_EQ(p.editing(), p.left->box());
    // With everything selected, the typed digit replaces the old text instead of being added to
    // it.
    p.left->box()->textField()->selectAll();
    QTest::keyClicks(p.left->box()->textField(), QStringLiteral("7"));

    QTest::keyClick(p.left->box()->textField(), Qt::Key_Tab);
    // Editing may arrive in the next field only after the event loop has run, so the handover is
    // waited for and not checked at once.
    ASSERT_TRUE(waitUntil([&] { return p.editing() == p.right->box(); }));
    EXPECT_DOUBLE_EQ(p.left->value(), 7); // the field left behind commits
    EXPECT_EQ(p.order->current(), p.right->box()->tabStop()->id());
    // The target is empty again once the requested field has taken over the editing.
    EXPECT_EQ(p.order->target(), std::nullopt);

    QTest::keyClick(p.right->box()->textField(), Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return p.editing() == p.below->valueBox(); }));
    QTest::keyClick(p.below->valueBox()->textField(), Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return p.editing() == p.left->box(); })); // wraps
    // Qt reports Shift+Tab as Key_Backtab with the shift modifier, so both are sent. Going back
    // from the first field wraps to the last.
    QTest::keyClick(p.left->box()->textField(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return p.editing() == p.below->valueBox(); }));
}

// Keys reach a window that has lost the keyboard as far as the toolkit
// knows (another window of the app took it, the desktop gave it back
// without telling): focus then moves without a focus-out, and Tab itself
// ends the edit it leaves.
TEST(FieldTab, TabCommitsTheFieldItLeavesWhileTheWindowIsInactive)
{
    Panel p;
    QTest::mouseClick(p.left->box(), Qt::LeftButton, {}, QPoint(20, 13));
    ASSERT_EQ(p.editing(), p.left->box());
    p.left->box()->textField()->selectAll();
    QTest::keyClicks(p.left->box()->textField(), QStringLiteral("7"));
    TestWindow other;
    // Both conditions matter: the new window must have become active and the panel's window must
    // have lost that state before Tab is sent.
    ASSERT_TRUE(waitUntil([&] { return other.isActiveWindow() && !p.window.isActiveWindow(); }));
    // Losing activation alone must not have ended the edit, or the commit below would prove
    // nothing about Tab.
    ASSERT_TRUE(p.left->box()->isEditing());

    QTest::keyClick(p.left->box()->textField(), Qt::Key_Tab);
    // No waiting here: the key is delivered synchronously, and the move and the commit must both
    // be finished when keyClick returns.
    EXPECT_TRUE(p.right->box()->isEditing());
    EXPECT_FALSE(p.left->box()->isEditing());
    EXPECT_DOUBLE_EQ(p.left->value(), 7);
}

TEST(FieldTab, ModifiersAndOutsideFocusPassTabOn)
{
    Panel p;
    QTest::mouseClick(p.left->box(), Qt::LeftButton, {}, QPoint(20, 13));
    ASSERT_EQ(p.editing(), p.left->box());
    // With any of these modifiers held, Tab must not ask the order for a move, so the target stays
    // empty.
    for (const Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier}) {
        QTest::keyClick(p.left->box()->textField(), Qt::Key_Tab, modifier);
        EXPECT_EQ(p.order->target(), std::nullopt);
    }
    // Return ends the edit and clears the current stop, which sets up the second half, where
    // nothing is being edited.
    QTest::keyClick(p.left->box()->textField(), Qt::Key_Return);
    EXPECT_EQ(p.order->current(), std::nullopt);

    // No field being edited: Tab belongs to Qt's own focus chain.
    auto* plain = new QLineEdit(p.panel);
    // A child created after its parent is on screen stays hidden until shown, and a hidden widget
    // cannot take the focus.
    plain->show();
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_Tab);
    EXPECT_EQ(p.order->target(), std::nullopt);
    EXPECT_EQ(p.editing(), nullptr);
}

TEST(FieldTab, DisabledFieldsLeaveTheOrderUnlessBeingEdited)
{
    Panel p;
    // Disabling the row also disables the value box inside it, and that box's stop leaves the
    // order at once.
    p.below->setEnabled(false);
    EXPECT_FALSE(p.order->isRegistered(p.below->valueBox()->tabStop()->id()));
    QTest::mouseClick(p.left->box(), Qt::LeftButton, {}, QPoint(20, 13));
    QTest::keyClick(p.left->box()->textField(), Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return p.editing() == p.right->box(); }));
    QTest::keyClick(p.right->box()->textField(), Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return p.editing() == p.left->box(); })); // skips the disabled row
    p.below->setEnabled(true);
    EXPECT_TRUE(p.order->isRegistered(p.below->valueBox()->tabStop()->id()));

    // A disabled field cannot go on taking typing: disabling the field being
    // edited commits it, and it leaves the order like any disabled field.
    p.left->box()->textField()->selectAll();
    QTest::keyClicks(p.left->box()->textField(), QStringLiteral("33"));
    // The edit, the value and the registration are checked without running the event loop, so
    // disabling has to commit 33 before it returns.
    p.left->setEnabled(false);
    EXPECT_FALSE(p.left->box()->isEditing());
    EXPECT_DOUBLE_EQ(p.left->value(), 33);
    EXPECT_FALSE(p.order->isRegistered(p.left->box()->tabStop()->id()));
    EXPECT_EQ(p.order->current(), std::nullopt);
}

TEST(FieldTab, FieldsOutsideAPanelTakeNoPart)
{
    TestWindow window;
    auto* field = window.add(scrub());
    // Gives Qt's focus chain another widget to move to when Tab leaves the field.
    window.add(new QLineEdit);
    EXPECT_EQ(field->box()->tabStop()->order(), nullptr);
    QTest::mouseClick(field->box(), Qt::LeftButton, {}, QPoint(20, 13));
    EXPECT_TRUE(field->box()->isEditing());
    QTest::keyClick(field->box()->textField(), Qt::Key_Tab);
    EXPECT_TRUE(waitUntil([&] { return !field->box()->isEditing(); })); // Qt's focus chain moved on: committed
}

TEST(FieldTab, SingleFieldKeepsEditing)
{
    TestWindow window;
    auto* panel = window.add(new QWidget);
    auto* order = new FieldFocusOrder;
    FieldTabPanel::install(panel, order);
    auto* column = new QVBoxLayout(panel);
    auto* only = scrub();
    column->addWidget(only);
    window.settle();
    QTest::mouseClick(only->box(), Qt::LeftButton, {}, QPoint(20, 13));
    // With one stop the next field is the same field, so no move is requested and the edit carries
    // on.
    QTest::keyClick(only->box()->textField(), Qt::Key_Tab);
    EXPECT_EQ(order->target(), std::nullopt);
    EXPECT_TRUE(only->box()->isEditing());
}

} // namespace
} // namespace ostrel
