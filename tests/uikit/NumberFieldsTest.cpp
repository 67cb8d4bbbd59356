/*
 * Drives the slider row and the scrub field with simulated mouse and key events in a shown, active
 * window and checks the values they hold afterwards. A click on the entry box opens its text
 * field; Return, Escape or a left click far enough outside commits the text, while arrow keys step
 * the value and leave the box open. A horizontal drag on a scrub field changes the value without
 * opening the text field. Two config helpers supply the ranges on which the expected numbers rest.
 */
#include "ControlShots.h"
#include "TestWindow.h"

#include "uikit/FScrubField.h"
#include "uikit/FSliderRow.h"
#include "uikit/FTrackSlider.h"
#include "uikit/NoInsetTextField.h"
#include "uikit/NumberEntryBox.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// The slider covers 0 to 100, but typedMax lets typed text reach 400, so a test can tell the two
// limits apart.
FSliderRow::Config pixelsRow()
{
    FSliderRow::Config config;
    config.label = QStringLiteral("Padding");
    config.lower = 0;
    config.upper = 100;
    config.suffix = QStringLiteral(" px");
    config.decimals = 0;
    config.typedMax = 400;
    return config;
}

// The stored range is 0 to 1 and is shown as 0 to 100 %. typedMax is in the shown unit, so typing
// can store up to 300 / 100 = 3.0.
FScrubField::Config percentField(QString label = QStringLiteral("Zoom"))
{
    FScrubField::Config config;
    config.label = std::move(label);
    config.lower = 0;
    config.upper = 1;
    config.scale = 100;
    config.suffix = QStringLiteral("%");
    config.typedMax = 300;
    return config;
}

// Opens the box with a click, replaces its text and leaves it in editing, so the caller decides
// how the edit ends. A failed ASSERT returns from this helper alone; the calling test goes on.
void typeInto(NumberEntryBox* box, const QString& text)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(20, box->height() / 2));
    ASSERT_TRUE(box->isEditing());
    // Focus may arrive after the click returns, and the keys are meant for a field that has it.
    ASSERT_TRUE(waitUntil([&] { return box->textField()->hasFocus(); }));
    box->textField()->clear();
    QTest::keyClicks(box->textField(), text);
}

TEST(NumberFields, TypedTextCommitsOnReturnAndEscape)
{
    TestWindow window;
    auto* row = window.add(new FSliderRow(pixelsRow()));
    row->setValue(10);
    QSignalSpy edits(row, &FSliderRow::valueEdited);

    struct Case {
        const char* typed;
        int key;
        double expected;
    };
    // The cases run on the same row, and each starts from the value the one before left. That is
    // why nan and the empty text expect 0: it is what -5 was clamped to. Escape commits just as
    // Return does.
    const Case cases[] = {
        {"12,5", Qt::Key_Return, 12.5}, {" 40 px ", Qt::Key_Escape, 40}, {"250", Qt::Key_Return, 250},
        {"500", Qt::Key_Return, 400},   {"-5", Qt::Key_Escape, 0},       {"nan", Qt::Key_Return, 0},
        {"", Qt::Key_Return, 0},
    };
    for (const Case& c : cases) {
        typeInto(row->valueBox(), QString::fromLatin1(c.typed));
        QTest::keyClick(row->valueBox()->textField(), Qt::Key(c.key));
        EXPECT_FALSE(row->valueBox()->isEditing()) << c.typed;
        EXPECT_EQ(row->value(), c.expected) << c.typed;
        // The slider reports the typed value even when it lies beyond its own range, such as 250
        // on a track that ends at 100.
        EXPECT_EQ(row->slider()->value(), c.expected) << c.typed;
    }
    EXPECT_EQ(edits.count(), 5); // the two that do not parse change nothing
}

TEST(NumberFields, ArrowKeysStepWhileTyping)
{
    TestWindow window;
    auto* field = window.add(new FScrubField(percentField()));
    field->setValue(0.5);
    typeInto(field->box(), QStringLiteral("70"));
    QTest::keyClick(field->box()->textField(), Qt::Key_Up);
    // The step starts from the stored 0.5, not from the uncommitted 70, and the text field is
    // rewritten to match. Shift then makes the step ten times as large: 0.51 - 0.10 = 0.41.
    EXPECT_NEAR(field->value(), 0.51, 1e-12);
    EXPECT_EQ(field->box()->text(), QStringLiteral("51"));
    QTest::keyClick(field->box()->textField(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_NEAR(field->value(), 0.41, 1e-12);
    EXPECT_TRUE(field->box()->isEditing());
    // The arrow key left its own number in the field; selecting it makes the typed digits replace
    // it instead of joining it.
    field->box()->textField()->selectAll();
    QTest::keyClicks(field->box()->textField(), QStringLiteral("350"));
    QTest::keyClick(field->box()->textField(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(field->value(), 3.0); // typedMax 300 in display units
}

TEST(NumberFields, ClickOutsideCommitsBeyondTheMargin)
{
    TestWindow window;
    auto* field = window.add(new FScrubField(percentField(QString())));
    NumberEntryBox* box = field->box();
    // The outside clicks go to the window, so the box's corner is needed in window coordinates.
    const QPoint boxInWindow = box->mapTo(&window, QPoint(0, 0));

    // 3 px below the box: inside the 4 px margin, nothing happens.
    typeInto(box, QStringLiteral("20"));
    QTest::mouseClick(&window, Qt::LeftButton, {}, boxInWindow + QPoint(10, box->height() + 3));
    // Commits are deferred to the event loop, so pending events must run before a box that is
    // still editing proves anything.
    QCoreApplication::processEvents();
    EXPECT_TRUE(box->isEditing());
    // 5 px below: commits on the next turn of the event loop.
    QTest::mouseClick(&window, Qt::LeftButton, {}, boxInWindow + QPoint(10, box->height() + 5));
    EXPECT_TRUE(waitUntil([&] { return !box->isEditing(); }));
    EXPECT_DOUBLE_EQ(field->value(), 0.2);

    // A right click outside commits nothing.
    typeInto(box, QStringLiteral("30"));
    // 40 px is far beyond the margin, which leaves the mouse button as the reason that nothing is
    // committed.
    QTest::mouseClick(&window, Qt::RightButton, {}, boxInWindow + QPoint(10, box->height() + 40));
    QCoreApplication::processEvents();
    EXPECT_TRUE(box->isEditing());
    QTest::keyClick(box->textField(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(field->value(), 0.3);
}

TEST(NumberFields, ClickOnAnotherFieldCommitsAndStartsIt)
{
    TestWindow window;
    auto* first = window.add(new FScrubField(percentField()));
    auto* second = window.add(new FSliderRow(pixelsRow()));
    typeInto(first->box(), QStringLiteral("60"));
    // One click has to do two things: end the first edit with its text stored, and open the second
    // box. The commit comes later through the event loop, hence the wait before the values are
    // read.
    QTest::mouseClick(second->valueBox(), Qt::LeftButton, {}, QPoint(20, 13));
    EXPECT_TRUE(waitUntil([&] { return !first->box()->isEditing(); }));
    EXPECT_DOUBLE_EQ(first->value(), 0.6);
    EXPECT_TRUE(second->valueBox()->isEditing());
}

TEST(NumberFields, ScrubDragSweepsTheRange)
{
    TestWindow window(400);
    auto* field = window.add(new FScrubField(percentField()));
    NumberEntryBox* box = field->box();
    EXPECT_EQ(box->cursor().shape(), Qt::SizeHorCursor);
    field->setValue(0.2);
    const QPoint start(40, 13);
    QTest::mousePress(box, Qt::LeftButton, {}, start);
    QTest::mouseMove(box, start + QPoint(1, 0));
    EXPECT_DOUBLE_EQ(field->value(), 0.2); // under 2 px is still a click
    // 180 px cover the whole range of 1, so 90 px add 0.5 to the 0.2 held at the press.
    QTest::mouseMove(box, start + QPoint(90, 30));
    EXPECT_DOUBLE_EQ(field->value(), 0.7); // half the range; vertical ignored
    // 400 px would add more than 2; the drag stops at the upper bound of 1.0 and does not use
    // typedMax.
    QTest::mouseMove(box, start + QPoint(400, 0));
    EXPECT_DOUBLE_EQ(field->value(), 1.0);
    // Moves are measured from the press, not from the previous move. Returning to the start
    // therefore restores 0.2 even after the drag ran past the end of the range.
    QTest::mouseMove(box, start);
    EXPECT_DOUBLE_EQ(field->value(), 0.2);
    QTest::mouseRelease(box, Qt::LeftButton, {}, start);
    EXPECT_FALSE(box->isEditing()); // a drag is no click
}

TEST(NumberFields, TrackSliderPressesAndSteps)
{
    TestWindow window;
    FSliderRow::Config config = pixelsRow();
    config.step = 25;
    auto* row = window.add(new FSliderRow(config));
    FTrackSlider* slider = row->slider();
    const int w = slider->width();
    // The track is inset by 6 px at both ends. A press at 0 or w - 1 falls outside it and gives
    // the nearest end of the range.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(0, 13));
    EXPECT_DOUBLE_EQ(row->value(), 0);
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(w - 1, 13));
    EXPECT_DOUBLE_EQ(row->value(), 100);
    // This point lies 40 % along the inset track, a raw value of 40. It is 15 away from 25 and 10
    // away from 50, so it snaps to 50.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(6 + (w - 12) * 0.4, 13));
    EXPECT_DOUBLE_EQ(row->value(), 50); // 40 snaps to the nearest multiple of 25
    EXPECT_EQ(row->valueBox()->displayValue(), QStringLiteral("50"));
}

TEST(NumberFields, DisabledRowDimsIgnoresInputAndLeavesNothingEditable)
{
    TestWindow window;
    auto* row = window.add(new FSliderRow(pixelsRow()));
    row->setValue(30);
    row->setEnabled(false);
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
    ASSERT_NE(dim, nullptr);
    EXPECT_DOUBLE_EQ(dim->opacity(), 0.6);
    QTest::mouseClick(row->valueBox(), Qt::LeftButton, {}, QPoint(20, 13));
    // A press this close to the left end would set 0 on an enabled row, so a value still at 30
    // shows that it was ignored.
    QTest::mouseClick(row->slider(), Qt::LeftButton, {}, QPoint(2, 13));
    EXPECT_FALSE(row->valueBox()->isEditing());
    EXPECT_DOUBLE_EQ(row->value(), 30);
    row->setEnabled(true);
    // Enabling the row removes the effect altogether instead of setting its opacity to 1.
    EXPECT_EQ(row->graphicsEffect(), nullptr);
}

TEST(NumberFields, EmptyLabelHasNoCaptionRow)
{
    TestWindow window;
    auto* accessory = new QLabel(QStringLiteral("A"));
    FScrubField::Config config = percentField(QString());
    // The accessory is handed over although the label is empty: it must not bring the caption row
    // back, and the field stays 26 px high.
    config.accessory = accessory;
    auto* field = window.add(new FScrubField(config));
    EXPECT_FALSE(field->hasCaptionRow());
    EXPECT_FALSE(accessory->isVisible());
    EXPECT_EQ(field->height(), 26);
}

TEST(NumberFields, TypedTextStartsWhereTheNumberWasDrawn)
{
    TestWindow window;
    auto* field = window.add(new FScrubField(percentField()));
    NumberEntryBox* box = field->box();
    typeInto(box, QStringLiteral("5"));
    NoInsetTextField* text = box->textField();
    text->setCursorPosition(0);
    // The caret before the first character sits at the box's text inset.
    EXPECT_NEAR(text->mapTo(box, text->inputMethodQuery(Qt::ImCursorRectangle).toRect().center()).x(), NumberEntryBox::padding, 1.5);
}

TEST(NumberFields, Screenshots)
{
    for (const bool dark : {true, false}) {
        // Declared before the window, so it is destroyed after it and the appearance holds for the
        // window's whole life.
        AppearanceScope appearance(dark);
        TestWindow window;
        FSliderRow::Config centered = pixelsRow();
        centered.label = QStringLiteral("Tilt");
        centered.lower = -1;
        centered.upper = 1;
        centered.decimals = 2;
        centered.suffix.clear();
        centered.centered = true;
        auto* row = window.add(new FSliderRow(pixelsRow()));
        row->setValue(35);
        saveControlShot(row, QStringLiteral("slider-row"));
        auto* tilt = window.add(new FSliderRow(centered));
        tilt->setValue(-0.4);
        saveControlShot(tilt, QStringLiteral("slider-row-centered"));
        row->setEnabled(false);
        saveControlShot(row, QStringLiteral("slider-row-disabled"));

        FScrubField::Config signedConfig = percentField(QStringLiteral("Offset"));
        signedConfig.showsSign = true;
        signedConfig.lower = -1;
        signedConfig.icon = QStringLiteral("arrow.left.and.right");
        auto* scrub = window.add(new FScrubField(signedConfig));
        scrub->setValue(0.25);
        saveControlShot(scrub, QStringLiteral("scrub-field"));
        typeInto(scrub->box(), QStringLiteral("42"));
        saveControlShot(scrub, QStringLiteral("scrub-field-typing"));
        // Ends the edit, so no box is still in editing while the joined pair is built and shot.
        QTest::keyClick(scrub->box()->textField(), Qt::Key_Return);

        FScrubField::Config left = percentField(QString());
        left.joined = FFieldJoin::Leading;
        FScrubField::Config right = percentField(QString());
        right.joined = FFieldJoin::Trailing;
        // Two unlabelled fields stand 1 px apart, the left one joined as Leading and the right one
        // as Trailing, and are shot together through their shared parent.
        auto* pair = new QWidget;
        auto* pairLayout = new QHBoxLayout(pair);
        pairLayout->setContentsMargins(0, 0, 0, 0);
        pairLayout->setSpacing(1);
        pairLayout->addWidget(new FScrubField(left));
        pairLayout->addWidget(new FScrubField(right));
        window.add(pair);
        saveControlShot(pair, QStringLiteral("scrub-field-joined"));
    }
}

} // namespace
} // namespace ostrel
