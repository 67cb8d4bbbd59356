// The panel frame: which view the column shows, the rail's highlight and
// clicks, the rail tips, and the Tab order across the panel's fields.

#include "SettingsPanelFixture.h"

#include "settingspanel/AnnotationEditor.h"
#include "settingspanel/ClipEditor.h"
#include "settingspanel/InteractionGroup.h"
#include "settingspanel/LayoutGroup.h"
#include "settingspanel/MaskEditor.h"
#include "settingspanel/PauseEditor.h"
#include "settingspanel/RailIconButton.h"
#include "settingspanel/ZoomSegmentEditor.h"
#include "uikit/FScrubField.h"
#include "uikit/FSliderRow.h"
#include "uikit/FieldFocusOrder.h"
#include "uikit/FieldTabStop.h"
#include "uikit/NoInsetTextField.h"
#include "uikit/NumberEntryBox.h"

#include <QTest>

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// Walks down the ranks of the selection and checks the view built for each. The ids are random and
// match nothing in the model, so the editors must also cope with an item that does not exist.
TEST(SettingsPanel, ColumnShowsTheHighestSelection)
{
    // The model is declared before the panel in these tests, so that it is destroyed after the
    // panel that points to it.
    EditedModel edited;
    PanelUnderTest test(edited.model);
    // shown() settles the window and then looks for a child of that type, so a null result means
    // the column does not hold such a view.
    EXPECT_NE(test.shown<LayoutGroup>(), nullptr);
    EXPECT_EQ(test.panel->width(), 365);
    saveInspectorScreenshot(test.panel, QStringLiteral("panel-layout"));

    test.selection.setZoomSegmentID(QUuid::createUuid());
    // Clips outrank the zoom segment, which stays selected underneath and comes back once the
    // clips are cleared.
    test.selection.setClipIDs({QUuid::createUuid()});
    EXPECT_NE(test.shown<ClipEditor>(), nullptr);
    test.selection.setClipIDs({});
    EXPECT_NE(test.shown<ZoomSegmentEditor>(), nullptr);
    EXPECT_FALSE(test.shown<ZoomSegmentEditor>()->bodyVisible()); // no such segment: the header alone
    // The zoom segment outranks both selections made next, so its editor would stay in the column
    // if it were still set.
    test.selection.setZoomSegmentID(std::nullopt);

    test.selection.setAnnotationID(QUuid::createUuid());
    test.selection.setDwellID(QUuid::createUuid());
    EXPECT_NE(test.shown<PauseEditor>(), nullptr);
    EXPECT_FALSE(showsIn(test.shown<PauseEditor>()->durationRow(), test.panel)); // the pause is gone
    // Closing an editor clears its own selection alone, so the annotation selected beneath the
    // pause comes into view.
    QTest::mouseClick(test.shown<PauseEditor>()->closeButton(), Qt::LeftButton);
    EXPECT_EQ(test.selection.dwellID(), std::nullopt);
    EXPECT_NE(test.shown<AnnotationEditor>(), nullptr);

    // An annotation outranks a mask, so it has to go before the mask editor can show.
    test.selection.setAnnotationID(std::nullopt);
    test.selection.setMaskID(QUuid::createUuid());
    EXPECT_NE(test.shown<MaskEditor>(), nullptr);
}

TEST(SettingsPanel, RailHighlightsAndClicks)
{
    EditedModel edited;
    PanelUnderTest test(edited.model);
    // Counting the highlighted buttons also catches two lit at once, which a look at one button
    // would miss.
    auto activeGroups = [&] {
        int count = 0;
        for (PanelGroup group : allPanelGroups)
            count += test.panel->railButton(group)->active() ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(test.panel->railButton(PanelGroup::Frame)->active());
    EXPECT_EQ(activeGroups(), 1);

    // Clicking the highlighted group with nothing selected changes nothing.
    QWidget* before = test.panel->columnContent();
    QTest::mouseClick(test.panel->railButton(PanelGroup::Frame), Qt::LeftButton);
    // The same pointer means the page was kept. A rebuilt page would be a new widget and would
    // lose its state, such as a field being edited.
    EXPECT_EQ(test.panel->columnContent(), before);

    // While an item editor shows, no button is highlighted; a rail button
    // clears every selection and shows its group.
    test.selection.setMaskID(QUuid::createUuid());
    // Two selections are set so that the rail click has to clear both. If one were left, its
    // editor would cover the group's page.
    test.selection.setAnnotationID(QUuid::createUuid());
    EXPECT_EQ(activeGroups(), 0);
    QTest::mouseClick(test.panel->railButton(PanelGroup::Cursor), Qt::LeftButton);
    EXPECT_FALSE(test.selection.hasItem());
    EXPECT_EQ(test.selection.group(), PanelGroup::Cursor);
    EXPECT_NE(test.shown<InteractionGroup>(), nullptr);
    EXPECT_TRUE(test.panel->railButton(PanelGroup::Cursor)->active());

    // A click on the rail's empty area clears the selections, keeps the group.
    test.selection.setClipIDs({QUuid::createUuid()});
    EXPECT_NE(test.shown<ClipEditor>(), nullptr);
    // The point is measured up from the rail's bottom edge, so it stays in the empty area when the
    // rail's height changes.
    QTest::mouseClick(test.panel->rail(), Qt::LeftButton, {}, QPoint(22, test.panel->rail()->height() - 20));
    EXPECT_FALSE(test.selection.hasItem());
    EXPECT_EQ(test.selection.group(), PanelGroup::Cursor);
    EXPECT_NE(test.shown<InteractionGroup>(), nullptr);
}

// Enter and leave events are sent straight to the button, so the result does not depend on where
// the real pointer is.
TEST(SettingsPanel, RailTipShowsAfterARestAndHidesAtOnce)
{
    EditedModel edited;
    PanelUnderTest test(edited.model);
    RailIconButton* button = test.panel->railButton(PanelGroup::Webcam);
    QEnterEvent enter(QPointF(15, 15), QPointF(15, 15), button->mapToGlobal(QPointF(15, 15)));
    QCoreApplication::sendEvent(button, &enter);
    EXPECT_FALSE(button->tipShown()); // not before 0.12 s
    ASSERT_TRUE(waitUntil([&] { return button->tipShown(); }));
    const QRect tip = button->tip()->geometry();
    const QPoint trailing = button->mapToGlobal(QPoint(button->width(), button->height() / 2));
    // QRect::right() is the last pixel inside the rectangle, so adding 1 gives the edge itself.
    // The tip ends 42 px left of the button's right edge.
    EXPECT_EQ(tip.right() + 1, trailing.x() - 42); // left of the button, over the preview
    // Integer centres round when a height is even, hence the tolerance of one pixel.
    EXPECT_NEAR(tip.center().y(), trailing.y(), 1);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->tipShown());

    // Leaving before the delay shows nothing.
    QCoreApplication::sendEvent(button, &enter);
    QCoreApplication::sendEvent(button, &leave);
    // Waits for twice the delay, so a timer that the leave event failed to stop would have fired
    // by now.
    QTest::qWait(RailIconButton::tipDelayMs * 2);
    EXPECT_FALSE(button->tipShown());
}

TEST(SettingsPanel, TabMovesAmongThePanelsFieldsAndANewGroupStartsOver)
{
    EditedModel edited;
    PanelUnderTest test(edited.model);
    LayoutGroup* layout = test.shown<LayoutGroup>();
    ASSERT_NE(layout, nullptr);
    NumberEntryBox* padding = layout->padding()->box();
    padding->beginEditing();
    ASSERT_TRUE(padding->isEditing());
    QTest::keyClick(padding->textField(), Qt::Key_Tab);
    // The next field may start editing only after queued focus events have run, so the test waits
    // rather than checking at once.
    EXPECT_TRUE(waitUntil([&] { return layout->cornerRadius()->box()->isEditing(); }));
    // Qt reports Shift+Tab as Key_Backtab, so both the key and the modifier are given.
    QTest::keyClick(layout->cornerRadius()->box()->textField(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(waitUntil([&] { return padding->isEditing(); }));
    // Ends the edit before the page changes, so no field is being edited when the rail is clicked.
    QTest::keyClick(padding->textField(), Qt::Key_Escape);

    QTest::mouseClick(test.panel->railButton(PanelGroup::Cursor), Qt::LeftButton);
    // Nothing settles the window between the click and these checks, so the old page's fields must
    // leave the order as part of the page change, together with the current and target stops.
    EXPECT_TRUE(test.panel->tabOrder()->ordered().empty()); // the Interaction page has no fields here
    EXPECT_EQ(test.panel->tabOrder()->current(), std::nullopt);
    EXPECT_EQ(test.panel->tabOrder()->target(), std::nullopt);
}

// The field being edited, among the panel's number boxes.
NumberEntryBox* editingBox(QWidget* panel)
{
    for (NumberEntryBox* box : panel->findChildren<NumberEntryBox*>())
        if (box->isEditing())
            return box;
    // Null while focus is between two fields, so the waits below test for null before they
    // compare.
    return nullptr;
}

// The stops a user can reach: fields that exist, show and are enabled.
std::vector<QUuid> liveStops(QWidget* panel)
{
    std::vector<QUuid> ids;
    for (FieldTabStop* stop : panel->findChildren<FieldTabStop*>()) {
        // A stop belongs to the field that is its parent. Being visible needs every ancestor to
        // show as well, so fields in a hidden row are left out.
        auto* field = qobject_cast<QWidget*>(stop->parent());
        if (field && field->isVisible() && field->isEnabled())
            ids.push_back(stop->id());
    }
    return ids;
}

// Compares the panel's own Tab order with the fields found in the widget tree, then walks the
// order with real key presses, and again after a row has been hidden.
TEST(SettingsPanel, TabOrderHoldsOnlyTheFieldsThatExistAndShow)
{
    EditedModel edited;
    ZoomSegment segment;
    segment.start = 1;
    segment.end = 4;
    // The segment and the mask exist in the model, so that their editors show fields and not just
    // a header.
    edited.model.setZoomSegments({segment});
    MaskRegion mask;
    mask.x = mask.y = 0.5;
    mask.w = mask.h = 0.25;
    mask.mode = MaskMode::Blur;
    edited.model.setMasks({mask});
    PanelUnderTest test(edited.model);
    FieldFocusOrder* order = test.panel->tabOrder();

    // One item's editor, then another's: the first one's fields are gone.
    test.selection.setZoomSegmentID(segment.id);
    ASSERT_NE(test.shown<ZoomSegmentEditor>(), nullptr);
    // Leaves the zoom editor through the group's page, so its fields have been in the order and
    // must have been taken out again.
    test.selection.clearItems();
    test.selection.setMaskID(mask.id);
    auto* editor = test.shown<MaskEditor>();
    ASSERT_NE(editor, nullptr);
    // Carries out pending deleteLater() calls now, so findChildren() below can't return stops of
    // an editor that was already replaced.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(showsIn(editor->blurRow(), test.panel));
    std::vector<QUuid> live = liveStops(test.panel);
    std::vector<QUuid> ordered = order->ordered();
    // The widget tree and the Tab order list their stops in different sequences. Sorting both
    // checks membership and catches duplicates; the sequence is tested by the walk below.
    std::sort(live.begin(), live.end());
    std::sort(ordered.begin(), ordered.end());
    EXPECT_EQ(ordered, live);

    // Tab walks every field once and comes back to the first.
    NumberEntryBox* left = editor->pixelField(MaskPixelField::Left)->box();
    left->beginEditing();
    std::set<NumberEntryBox*> visited{left};
    NumberEntryBox* at = left;
    // As many Tabs as there are fields lead back to the start: with three fields, left, second,
    // third, left. The set then holds three boxes, which shows that none was skipped or met twice.
    for (std::size_t step = 0; step < live.size(); ++step) {
        QTest::keyClick(at->textField(), Qt::Key_Tab);
        // Waits for a different box to be editing, because the old one may still be active just
        // after the key press.
        ASSERT_TRUE(waitUntil([&] { return editingBox(test.panel) && editingBox(test.panel) != at; }))
            << "Tab " << step + 1 << " of " << live.size() << " went nowhere";
        at = editingBox(test.panel);
        EXPECT_TRUE(at->isVisible());
        visited.insert(at);
    }
    EXPECT_EQ(at, left);
    EXPECT_EQ(visited.size(), live.size());

    // A highlight hides the blur row in the middle: Tab passes over it.
    QTest::keyClick(at->textField(), Qt::Key_Escape);
    // The copy keeps the mask's id, so the selection still matches and `editor` stays in use with
    // the new mode.
    MaskRegion highlight = mask;
    highlight.mode = MaskMode::Highlight;
    edited.model.setMasks({highlight});
    test.window->settle();
    ASSERT_FALSE(showsIn(editor->blurRow(), test.panel));
    // Editing starts at the corner radius, so that Tab has to choose the next field with the blur
    // row hidden. Landing on the blur box would put the keys into a field that can't be seen.
    NumberEntryBox* radius = editor->cornerRadius()->valueBox();
    radius->beginEditing();
    QTest::keyClick(radius->textField(), Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return editingBox(test.panel) && editingBox(test.panel) != radius; }));
    EXPECT_TRUE(editingBox(test.panel)->isVisible());
    EXPECT_NE(editingBox(test.panel), editor->blur()->valueBox());
}

} // namespace
} // namespace ostrel
