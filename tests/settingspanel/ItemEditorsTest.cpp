// The item editors against a real EditorModel: each finds its item by id,
// writes one field of it per edit, shows defaults without storing them, and
// shows only its header when the item is gone.

#include "SettingsPanelFixture.h"

#include "settingspanel/AnnotationEditor.h"
#include "settingspanel/ClipEditor.h"
#include "settingspanel/MaskEditor.h"
#include "settingspanel/PauseEditor.h"
#include "settingspanel/ZoomSegmentEditor.h"
#include "settingspanel/ZoomTransitionRows.h"
#include "uikit/FAnchorPicker.h"
#include "uikit/FBezierEditor.h"
#include "uikit/FDropdown.h"
#include "uikit/FScrubField.h"
#include "uikit/FSegmented.h"
#include "uikit/FSliderRow.h"
#include "uikit/FToggleRow.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// Makes a clip one second long, so starts two seconds apart leave gaps between the clips. The id
// is not set here, and tests read it back from the model. A speed of std::nullopt means that the
// clip stores no speed.
Clip clipAt(double start, std::optional<double> speed)
{
    Clip clip;
    clip.start = start;
    clip.end = start + 1;
    clip.speed = speed;
    return clip;
}

// Picks a row as a user would: open the popup, then click the row that holds the value. The popup
// must be open before the click. ASSERT_TRUE ends only this helper when it fails, so the calling
// test carries on.
void chooseFromDropdown(FDropdown* dropdown, const QVariant& value)
{
    dropdown->open();
    ASSERT_TRUE(dropdown->isOpen());
    QTest::mouseClick(dropdown->popup()->rowFor(value), Qt::LeftButton);
}

TEST(ClipEditor, SpeedOfTheSelectedClips)
{
    EditedModel edited;
    edited.model.setClips({clipAt(0, 2.0), clipAt(2, std::nullopt), clipAt(4, 0.75), clipAt(6, 1.25)});
    PanelUnderTest test(edited.model);
    const auto& clips = edited.model.clips();
    // The fourth id belongs to no clip in the model. The title still says three clips, so the
    // editor counts the clips it finds and not the ids in the selection.
    test.selection.setClipIDs({clips[0].id, clips[1].id, clips[2].id, QUuid::createUuid()});
    auto* editor = test.shown<ClipEditor>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), QStringLiteral("3 clips"));
    // The selected clips disagree (2.0, none, 0.75), and the control shows the speed of the first
    // one.
    EXPECT_EQ(editor->speed()->selection().toDouble(), 2.0);
    saveInspectorScreenshot(test.panel, QStringLiteral("clip-editor"));

    // One click writes all three selected clips, and a single undo takes all of them back.
    clickSegment(editor->speed(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(edited.model.clips()[i].speed, 0.75);
    EXPECT_EQ(edited.model.clips()[3].speed, 1.25); // not selected
    EXPECT_EQ(edited.undo.count(), 1);
    edited.nextEdit();
    clickSegment(editor->speed(), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(edited.model.clips()[i].speed, std::nullopt); // 1x clears the speed
    // Speeds very close to 1 count as 1x and leave the field empty: 1.0005 is dropped, while 1.002
    // is far enough away to be stored.
    editor->setSpeed(1.0005);
    EXPECT_EQ(edited.model.clips()[0].speed, std::nullopt);
    editor->setSpeed(1.002);
    EXPECT_EQ(edited.model.clips()[0].speed, 1.002);

    // The open editor follows a new selection in place, so the same pointer is used on. With one
    // clip the title drops the count.
    test.selection.setClipIDs({edited.model.clips()[3].id});
    EXPECT_EQ(editor->title(), QStringLiteral("Clip"));
    EXPECT_EQ(editor->speed()->selection().toDouble(), 1.25);
    // Closing works by emptying the selection, not by hiding the editor alone.
    QTest::mouseClick(editor->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(test.selection.clipIDs().isEmpty());
}

TEST(PauseEditor, DurationOfThePause)
{
    EditedModel edited;
    Dwell dwell;
    dwell.time = 1;
    dwell.duration = 2.5;
    edited.model.setDwells({dwell});
    PanelUnderTest test(edited.model);
    test.selection.setDwellID(dwell.id);
    auto* editor = test.shown<PauseEditor>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(shownText(editor->duration()), QStringLiteral("2.5s"));
    saveInspectorScreenshot(test.panel, QStringLiteral("pause-editor"));
    // Typed durations are held to a range when written: 30 becomes the upper limit of 10 seconds
    // and 0 becomes the lower limit of 0.2.
    typeInto(editor->duration(), QStringLiteral("30"));
    EXPECT_EQ(edited.model.dwells()[0].duration, 10);
    edited.nextEdit();
    typeInto(editor->duration(), QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(edited.model.dwells()[0].duration, 0.2);

    // The selection still names the pause after it has gone from the model. The duration row must
    // hide, but the header stays so that its close button can clear the stale id.
    edited.model.setDwells({});
    EXPECT_FALSE(showsIn(editor->durationRow(), test.panel));
    QTest::mouseClick(editor->closeButton(), Qt::LeftButton);
    EXPECT_EQ(test.selection.dwellID(), std::nullopt);
}

TEST(ZoomSegmentEditor, DefaultsAreShownNotStored)
{
    EditedModel edited;
    ZoomSegment segment;
    segment.start = 1;
    segment.end = 4;
    edited.model.setZoomSegments({segment});
    // The segment has no level of its own, so the level row must fall back to this value and show
    // 1.8x.
    edited.model.setAutoZoomLevel(1.8);
    PanelUnderTest test(edited.model);
    test.selection.setZoomSegmentID(segment.id);
    auto* editor = test.shown<ZoomSegmentEditor>();
    ASSERT_NE(editor, nullptr);
    // Taken after the setup and the first showing, so the comparison below does not depend on how
    // many steps the setters above made.
    const int steps = edited.undo.count();
    EXPECT_EQ(editor->mode()->selectedIndex(), 0);
    EXPECT_FALSE(editor->mode()->isEnabled()); // no pointer data
    EXPECT_EQ(shownText(editor->level()), QStringLiteral("1.8x"));
    EXPECT_FALSE(showsIn(editor->focusGroup(), test.panel));
    EXPECT_EQ(editor->zoomIn()->kind()->currentLabel(), QStringLiteral("Smooth"));
    EXPECT_EQ(shownText(editor->zoomIn()->duration()), QStringLiteral("0.80s"));
    // While zoom out matches zoom in, the zoom-out rows have nothing of their own to show and stay
    // hidden.
    EXPECT_TRUE(editor->matchZoomIn()->isOn());
    EXPECT_FALSE(showsIn(editor->zoomOut(), test.panel));
    EXPECT_EQ(edited.model.zoomSegments()[0], segment); // showing wrote nothing
    EXPECT_EQ(edited.undo.count(), steps);
    saveInspectorScreenshot(test.panel, QStringLiteral("zoom-editor"));

    // Pointer data is not published; the editor takes it in at the next change.
    edited.model.cursorTrack = pointerTrack();
    // The level is the same as before. The call is made for the change notice it brings, which
    // lets the editor see the pointer data and enable the mode control.
    edited.model.setAutoZoomLevel(1.8);
    edited.nextEdit();
    clickSegment(editor->mode(), 1);
    EXPECT_EQ(edited.model.zoomSegments()[0].mode, ZoomMode::Manual);
    // Switching to manual writes the mode alone. The focus stays unset, and the 50% shown below is
    // the default centre.
    EXPECT_EQ(edited.model.zoomSegments()[0].focusX, std::nullopt);
    ASSERT_TRUE(showsIn(editor->focusGroup(), test.panel));
    EXPECT_FALSE(editor->focusFields()->isEnabled()); // no level of its own
    EXPECT_TRUE(showsIn(editor->panningNote(), test.panel));
    EXPECT_EQ(shownText(editor->focusX()), QStringLiteral("50%"));

    // Focus needs a real zoom: 1.01 still leaves the fields disabled and 1.02 enables them. The
    // order of the pairs matters, because the focus edit after the loop needs the fields enabled
    // by the last one.
    for (auto [typed, enabled] : {std::pair{"1.01", false}, {"1.02", true}}) {
        edited.nextEdit();
        typeInto(editor->level(), QString::fromLatin1(typed));
        EXPECT_EQ(editor->focusFields()->isEnabled(), enabled) << typed;
    }
    edited.nextEdit();
    // The percentage is divided by 100 and not held to the frame, so 150 is stored as 1.5.
    typeInto(editor->focusX(), QStringLiteral("150"));
    EXPECT_EQ(edited.model.zoomSegments()[0].focusX, 1.5);
    saveInspectorScreenshot(test.panel, QStringLiteral("zoom-editor-manual"));

    edited.nextEdit();
    // Turning the match off stores only that flag. The zoom-out rows appear with the default
    // "Smooth", but outAnim stays empty until the user picks something.
    clickSwitch(editor->matchZoomIn());
    EXPECT_EQ(edited.model.zoomSegments()[0].outMatchesIn, false);
    ASSERT_TRUE(showsIn(editor->zoomOut(), test.panel));
    EXPECT_EQ(editor->zoomOut()->kind()->currentLabel(), QStringLiteral("Smooth"));
    EXPECT_EQ(edited.model.zoomSegments()[0].outAnim, std::nullopt);

    edited.nextEdit();
    // The enum is passed as int because that is the form in which the popup looks up its rows. An
    // instant zoom takes no time, so the duration row goes away.
    chooseFromDropdown(editor->zoomIn()->kind(), int(ZoomAnim::Instant));
    EXPECT_EQ(edited.model.zoomSegments()[0].inAnim, ZoomAnim::Instant);
    EXPECT_FALSE(showsIn(editor->zoomIn()->duration(), test.panel));
    edited.nextEdit();
    chooseFromDropdown(editor->zoomIn()->kind(), int(ZoomAnim::Custom));
    EXPECT_TRUE(showsIn(editor->zoomIn()->curve(), test.panel));
    // The curve editor starts from default handles, the usual ease-in-out shape, and inBezier
    // stays empty until a handle is edited.
    EXPECT_EQ(editor->zoomIn()->curve()->curve(), (BezierHandles{0.42, 0, 0.58, 1}));
    EXPECT_EQ(edited.model.zoomSegments()[0].inBezier, std::nullopt);
}

TEST(ZoomSegmentEditor, WritesFindTheSegmentByIdNotByAnOldIndex)
{
    EditedModel edited;
    ZoomSegment first;
    first.start = 0;
    first.end = 1;
    ZoomSegment second;
    second.start = 2;
    second.end = 3;
    edited.model.setZoomSegments({first, second});
    PanelUnderTest test(edited.model);
    // The selection holds the id of the second segment, which sits at index 1 for now.
    test.selection.setZoomSegmentID(second.id);
    auto* editor = test.shown<ZoomSegmentEditor>();

    // The timeline removes the first segment while the editor is open; the
    // next edit must still land on the selected one.
    edited.model.setZoomSegments({second});
    edited.nextEdit();
    // The segment has moved from index 1 to index 0. A write through a remembered index would
    // reach past the end of the list, which now has one element.
    typeInto(editor->level(), QStringLiteral("2.5"));
    ASSERT_EQ(edited.model.zoomSegments().size(), 1u);
    EXPECT_EQ(edited.model.zoomSegments()[0].id, second.id);
    EXPECT_EQ(edited.model.zoomSegments()[0].level, 2.5);

    // Removed while selected: header only, and edits go nowhere.
    edited.model.setZoomSegments({first});
    EXPECT_FALSE(editor->bodyVisible());
    // The level row is hidden now and cannot be typed into, so the signal is sent by hand. The
    // remaining segment is compared whole, to catch a write to any of its fields.
    editor->level()->valueEdited(2);
    EXPECT_EQ(edited.model.zoomSegments()[0], first);
}

TEST(MaskEditor, PixelFieldsAndKinds)
{
    EditedModel edited;
    MaskRegion mask;
    mask.x = 0.5;
    mask.y = 0.5;
    mask.w = 0.25;
    mask.h = 0.25;
    edited.model.setMasks({mask});
    PanelUnderTest test(edited.model, QSizeF(1920, 1080));
    test.selection.setMaskID(mask.id);
    auto* editor = test.shown<MaskEditor>();
    ASSERT_NE(editor, nullptr);
    // The mask stores its centre and size as fractions of the video, while the fields show the
    // edges in pixels. Left is (0.5 - 0.25 / 2) * 1920 = 720 and top is (0.5 - 0.25 / 2) * 1080 =
    // 405.
    EXPECT_EQ(shownText(editor->pixelField(MaskPixelField::Left)), QStringLiteral("720px"));
    EXPECT_EQ(shownText(editor->pixelField(MaskPixelField::Top)), QStringLiteral("405px"));
    EXPECT_EQ(shownText(editor->pixelField(MaskPixelField::Width)), QStringLiteral("480px"));
    EXPECT_EQ(shownText(editor->pixelField(MaskPixelField::Height)), QStringLiteral("270px"));
    EXPECT_FALSE(showsIn(editor->blurRow(), test.panel));

    // A new width keeps the left edge where it is. As x is the centre, the editor has to move it
    // too: with a width of 100 it becomes (720 + 50) / 1920.
    typeInto(editor->pixelField(MaskPixelField::Width), QStringLiteral("100"));
    EXPECT_DOUBLE_EQ(edited.model.masks()[0].w, 100.0 / 1920);
    EXPECT_EQ(shownText(editor->pixelField(MaskPixelField::Left)), QStringLiteral("720px"));
    edited.nextEdit();
    // The smallest width is 20 pixels, so 5 is raised to 20. The model holds a fraction, hence the
    // tolerance once it is turned back into pixels.
    typeInto(editor->pixelField(MaskPixelField::Width), QStringLiteral("5"));
    EXPECT_NEAR(edited.model.masks()[0].w * 1920, 20, 1e-9);

    edited.nextEdit();
    clickSegment(editor->kind(), 1);
    EXPECT_EQ(edited.model.masks()[0].mode, MaskMode::Blur);
    ASSERT_TRUE(showsIn(editor->blurRow(), test.panel));
    // The 48px is a default for display, and blurPx stays empty after the change to blur.
    EXPECT_EQ(shownText(editor->blur()), QStringLiteral("48px"));
    EXPECT_EQ(edited.model.masks()[0].blurPx, std::nullopt);
    saveInspectorScreenshot(test.panel, QStringLiteral("mask-editor"));

    // The member pointer lets one loop read back a different field of the mask for each row.
    struct Case {
        FSliderRow* row;
        QString typed;
        double MaskRegion::*field;
        double stored;
    };
    // Both rows store pixels as typed up to a limit: 9999 for the corner radius, 120 for the
    // feather.
    for (const Case& c : {Case{editor->cornerRadius(), "9999", &MaskRegion::cornerRadiusPx, 9999},
                          Case{editor->cornerRadius(), "20000", &MaskRegion::cornerRadiusPx, 9999},
                          Case{editor->feather(), "500", &MaskRegion::featherPx, 120}}) {
        edited.nextEdit();
        typeInto(c.row, c.typed);
        EXPECT_EQ(edited.model.masks()[0].*c.field, c.stored) << c.typed.toStdString();
    }
    edited.nextEdit();
    typeInto(editor->blur(), QStringLiteral("600"));
    EXPECT_EQ(edited.model.masks()[0].blurPx, 500);

    // A box moved on the canvas shows at once.
    std::vector<MaskRegion> moved = edited.model.masks();
    // A shift of 0.1 is 192 pixels at a width of 1920. The expected value comes from the same
    // conversion the editor shows, so rounding of the text plays no part.
    moved[0].x += 0.1;
    edited.model.setMasks(moved);
    EXPECT_EQ(editor->pixelField(MaskPixelField::Left)->value(), MaskPixelBox::read(moved[0], MaskPixelField::Left,
                                                                                     QSizeF(1920, 1080)));
}

TEST(MaskEditor, WithoutAVideoSizeNothingIsWritten)
{
    EditedModel edited;
    MaskRegion mask;
    mask.w = 0.25;
    mask.h = 0.25;
    edited.model.setMasks({mask});
    // With a size of zero, pixels cannot be turned into fractions, as that would divide by zero.
    // The editor has to refuse the write instead of storing infinity or NaN.
    PanelUnderTest test(edited.model, QSizeF(0, 0));
    test.selection.setMaskID(mask.id);
    auto* editor = test.shown<MaskEditor>();
    for (MaskPixelField field :
         {MaskPixelField::Left, MaskPixelField::Top, MaskPixelField::Width, MaskPixelField::Height}) {
        edited.nextEdit();
        // Each field is tried twice, by typing and by its signal alone, so the refusal must also
        // hold in the code that handles the signal.
        typeInto(editor->pixelField(field), QStringLiteral("300"));
        emit editor->pixelField(field)->valueEdited(300);
    }
    EXPECT_EQ(edited.model.masks()[0], mask);
    // The rest of the editor still works.
    edited.nextEdit();
    // The feather is stored in pixels, not as a fraction, so it needs no video size.
    typeInto(editor->feather(), QStringLiteral("12"));
    EXPECT_EQ(edited.model.masks()[0].featherPx, 12);
}

TEST(AnnotationEditor, TextThemeSizeAndRadius)
{
    EditedModel edited;
    Annotation annotation;
    annotation.text = "Hello";
    edited.model.setAnnotations({annotation});
    PanelUnderTest test(edited.model);
    test.selection.setAnnotationID(annotation.id);
    auto* editor = test.shown<AnnotationEditor>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->textField()->text(), QStringLiteral("Hello"));
    // The counter shows the length against the limit of 40.
    EXPECT_EQ(editor->counter()->text(), QStringLiteral("5/40"));
    EXPECT_EQ(editor->theme()->selectedIndex(), 0);
    EXPECT_EQ(editor->size()->selectedIndex(), 1);
    EXPECT_EQ(shownText(editor->cornerRadius()), QStringLiteral("40%"));
    // Pinning follows the pointer, so the switch is inert without pointer data and the note gives
    // the reason.
    EXPECT_FALSE(editor->pin()->isEnabled());
    EXPECT_EQ(editor->pinNote()->text(), QStringLiteral("No pointer data in this recording."));
    saveInspectorScreenshot(test.panel, QStringLiteral("annotation-editor"));

    // Pasting 60 emoji keeps the first 40 user-perceived characters.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // Each family is three emoji held together by two joiners. That is 8 UTF-16 units but one
    // character to the reader, so a limit by QString length would cut after five of them, and a
    // cut by units could split one in the middle.
    editor->textField()->setFocus();
    editor->textField()->selectAll();
    editor->textField()->insert(family.repeated(60));
    // In Qt, textEdited stands for an edit by the user. Sending it with the current text puts the
    // inserted text on the same path as typing.
    emit editor->textField()->textEdited(editor->textField()->text());
    EXPECT_EQ(QString::fromStdString(edited.model.annotations()[0].text), family.repeated(40));
    EXPECT_EQ(editor->counter()->text(), QStringLiteral("40/40"));

    edited.nextEdit();
    editor->textField()->selectAll();
    QTest::keyClick(editor->textField(), Qt::Key_Delete);
    // An emptied field is stored as empty text and does not fall back to the old text.
    EXPECT_EQ(edited.model.annotations()[0].text, "");
    EXPECT_EQ(editor->counter()->text(), QStringLiteral("0/40"));

    // A preedit (input method composing) writes nothing.
    edited.nextEdit();
    // The event carries composing text but commits none, so the text of the line edit does not
    // change until the user accepts it.
    QInputMethodEvent compose(QStringLiteral("ka"), {});
    QCoreApplication::sendEvent(editor->textField(), &compose);
    EXPECT_EQ(edited.model.annotations()[0].text, "");

    edited.nextEdit();
    clickSegment(editor->theme(), 1);
    EXPECT_EQ(edited.model.annotations()[0].light, true);
    edited.nextEdit();
    clickSegment(editor->size(), 2);
    EXPECT_EQ(edited.model.annotations()[0].size, AnnotationSize::Large);
    edited.nextEdit();
    typeInto(editor->cornerRadius(), QStringLiteral("25"));
    EXPECT_DOUBLE_EQ(*edited.model.annotations()[0].radius, 0.25);
}

TEST(AnnotationEditor, AnchorsAndThePinRule)
{
    EditedModel edited;
    edited.model.cursorTrack = pointerTrack();
    Annotation annotation;
    // Only the combined anchor is set. The editor must work out both axes from it: centre across
    // and top down.
    annotation.anchor = AnnotationAnchor::Top;
    edited.model.setAnnotations({annotation});
    PanelUnderTest test(edited.model);
    test.selection.setAnnotationID(annotation.id);
    auto* editor = test.shown<AnnotationEditor>();
    EXPECT_EQ(editor->anchors()->horizontal(), HorizontalAnchor::Center);
    EXPECT_EQ(editor->anchors()->vertical(), VerticalAnchor::Top);
    EXPECT_TRUE(editor->pin()->isEnabled());

    edited.nextEdit();
    // Without a pin, both axes may be centred. This sets up the conflict that the next click has
    // to solve.
    editor->writeVerticalAnchor(AnnotationAnchorV::Center);
    edited.nextEdit();
    clickSwitch(editor->pin()); // both centred: the horizontal anchor moves left
    EXPECT_EQ(edited.model.annotations()[0].pinToCursor, true);
    EXPECT_EQ(edited.model.annotations()[0].anchorH, AnnotationAnchorH::Left);
    EXPECT_EQ(editor->anchors()->horizontal(), HorizontalAnchor::Left);

    edited.nextEdit();
    // While pinned, the two axes are never both centred. The axis just written keeps its value and
    // the other gives way: centring across moves the vertical anchor to the top, and centring
    // down, below, moves the horizontal anchor to the left.
    editor->writeHorizontalAnchor(AnnotationAnchorH::Center);
    EXPECT_EQ(edited.model.annotations()[0].anchorH, AnnotationAnchorH::Center);
    EXPECT_EQ(edited.model.annotations()[0].anchorV, AnnotationAnchorV::Top);
    edited.nextEdit();
    editor->writeVerticalAnchor(AnnotationAnchorV::Center);
    EXPECT_EQ(edited.model.annotations()[0].anchorH, AnnotationAnchorH::Left);
    EXPECT_EQ(edited.model.annotations()[0].anchor, AnnotationAnchor::Top); // never written

    edited.nextEdit();
    clickSwitch(editor->pin());
    // Taking the pin off does not undo the shift it caused, so the horizontal anchor stays left.
    EXPECT_EQ(edited.model.annotations()[0].pinToCursor, false);
    EXPECT_EQ(edited.model.annotations()[0].anchorH, AnnotationAnchorH::Left);

    // Another annotation selected shows its values at once; a removed one
    // leaves the header alone and takes no writes.
    Annotation other;
    other.text = "Other";
    other.light = true;
    // The first annotation is read back from the model, so that the edits made above stay in it.
    edited.model.setAnnotations({edited.model.annotations()[0], other});
    test.selection.setAnnotationID(other.id);
    EXPECT_EQ(editor->textField()->text(), QStringLiteral("Other"));
    EXPECT_EQ(editor->theme()->selectedIndex(), 1);
    edited.model.setAnnotations({edited.model.annotations()[0]});
    EXPECT_FALSE(editor->bodyVisible());
    // A copy of the whole list, as the write below must change nothing in the annotation that is
    // left.
    const auto before = edited.model.annotations();
    editor->writePin(true);
    EXPECT_EQ(edited.model.annotations(), before);
}

} // namespace
} // namespace ostrel
