// The five look groups against a real EditorModel: a change in a control
// lands in the model as one undo step, a change in the model shows in the
// control, and rows come and go with the values they depend on.

#include "SettingsPanelFixture.h"

#include "settingspanel/AnimEffectRows.h"
#include "settingspanel/AnimationGroup.h"
#include "settingspanel/AudioGroup.h"
#include "settingspanel/BackgroundDropZone.h"
#include "settingspanel/BackgroundImageCard.h"
#include "settingspanel/BackgroundSection.h"
#include "settingspanel/CornerStyleButton.h"
#include "settingspanel/PanelSection.h"
#include "settingspanel/InteractionGroup.h"
#include "settingspanel/LayoutGroup.h"
#include "settingspanel/ShadowTint.h"
#include "settingspanel/WebcamGroup.h"
#include "common/TempDir.h"
#include "uikit/ColorRow.h"
#include "uikit/FBezierEditor.h"
#include "uikit/FButton.h"
#include "uikit/FDropdown.h"
#include "uikit/FScrubField.h"
#include "uikit/FSegmented.h"
#include "uikit/FSliderRow.h"
#include "uikit/FSwitch.h"
#include "uikit/FToggleRow.h"
#include "uikit/NumberEntryBox.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace ostrel {
namespace {

// Sends a complete drag and drop of `urls` onto the zone.
void dropOn(BackgroundDropZone* zone, const QList<QUrl>& urls, bool* targetedWhileHovering = nullptr)
{
    // Both events keep only a pointer to this data. It must live until the second sendEvent
    // returns, which it does because sendEvent delivers at once.
    QMimeData data;
    data.setUrls(urls);
    const QPointF centre = QRectF(zone->rect()).center();
    QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(zone, &enter);
    // Read between the two events, because the drop ends the hover and clears the flag.
    if (targetedWhileHovering)
        *targetedWhileHovering = zone->targeted();
    // The drop is sent whether or not the zone accepted the enter event. The zone therefore has to
    // turn down unsuitable files in its drop handling too, not only while they hover.
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(zone, &drop);
}

TEST(LayoutGroup, FormatAndCustomAspect)
{
    // Declared before the window, so it is destroyed after it. The group holds a pointer to the
    // model, which must stay valid while the window is torn down.
    EditedModel edited;
    auto* group = new LayoutGroup(&edited.model, QSizeF(1920, 1080));
    InspectorWindow window(group);
    EXPECT_FALSE(showsIn(group->customAspectRow(), group));

    clickSegment(group->aspectControl(), 5);
    EXPECT_EQ(edited.model.outputAspect(), OutputAspect::Custom);
    EXPECT_EQ(edited.undo.count(), 1);
    ASSERT_TRUE(showsIn(group->customAspectRow(), group));
    // The custom fields start at 16 to 9, which is also the starting point for the cases below.
    EXPECT_EQ(shownText(group->customWidth()), QStringLiteral("16"));
    EXPECT_EQ(shownText(group->customHeight()), QStringLiteral("9"));
    saveInspectorScreenshot(group, QStringLiteral("layout-group-custom"));

    struct Case {
        bool width;
        QString typed;
        double w;
        double h;
    };
    // The typed side is rounded and kept at 1 or more, so 2.5 gives 3 and 0 gives 1. The other
    // side then moves just enough to hold the shape between 9:16 and 16:9. For 99 the height rises
    // from 9 to 99 * 9/16 = 55.7, so 56. For 3 it drops to 3 * 16/9 = 5.3, so 5. A height of 9
    // lifts the width to 9 * 9/16 = 5.1, so 5. Each case starts from the result of the one before,
    // so their order counts.
    for (const Case& c : {Case{true, "99", 99, 56}, Case{true, "2.5", 3, 5}, Case{true, "0", 1, 2},
                          Case{false, "9", 5, 9}}) {
        edited.nextEdit();
        typeInto(c.width ? group->customWidth() : group->customHeight(), c.typed);
        EXPECT_EQ(edited.model.customAspectW(), c.w) << c.typed.toStdString();
        EXPECT_EQ(edited.model.customAspectH(), c.h) << c.typed.toStdString();
    }
    // Width and the corrected height went in as one step each.
    EXPECT_EQ(edited.undo.count(), 5);
    // Takes back the last case, where the height was typed. Both sides must return together to 1
    // and 2, or the model would hold a pair that was never chosen.
    edited.undo.undo();
    EXPECT_EQ(edited.model.customAspectW(), 1);
    EXPECT_EQ(edited.model.customAspectH(), 2);

    edited.nextEdit();
    clickSegment(group->aspectControl(), 1);
    EXPECT_FALSE(showsIn(group->customAspectRow(), group));
    EXPECT_EQ(edited.model.customAspectW(), 1); // kept while another aspect is chosen
}

TEST(LayoutGroup, FrameFieldsScaleAndFollowTheModel)
{
    EditedModel edited;
    auto* group = new LayoutGroup(&edited.model, QSizeF(1920, 1080));
    InspectorWindow window(group);
    EXPECT_EQ(shownText(group->padding()), QStringLiteral("15%"));
    // The field works in percent and the model in fractions, so 25 is stored as 0.25.
    typeInto(group->padding(), QStringLiteral("25"));
    EXPECT_DOUBLE_EQ(edited.model.paddingFraction(), 0.25);
    EXPECT_EQ(edited.undo.count(), 1);
    // The undo changes the model behind the control's back, and the field must follow without an
    // edit of its own.
    edited.undo.undo();
    EXPECT_DOUBLE_EQ(edited.model.paddingFraction(), 0.15);
    EXPECT_EQ(shownText(group->padding()), QStringLiteral("15%"));

    // The two offsets have different scales. A position is shown as value * 100, but a shadow
    // offset is shown against a full scale of 0.06, so -0.06 reads -100%.
    edited.model.setPositionX(1.5);
    edited.model.setShadowOffsetX(-0.06);
    EXPECT_EQ(shownText(group->positionX()), QStringLiteral("150%"));
    EXPECT_EQ(shownText(group->shadowX()), QStringLiteral("-100%"));
    EXPECT_EQ(shownText(group->shadowBlur()), QStringLiteral("60%"));

    // With the card filling the canvas the position fields are inert.
    edited.model.setPaddingFraction(0);
    EXPECT_FALSE(group->positionX()->isEnabled());
    EXPECT_FALSE(group->positionY()->isEnabled());
    // Without padding, a 16:9 card in a square canvas fills the width but leaves room above and
    // below. Only the vertical position can then have an effect.
    edited.model.setOutputAspect(OutputAspect::R1_1);
    EXPECT_FALSE(group->positionX()->isEnabled());
    EXPECT_TRUE(group->positionY()->isEnabled());
    EXPECT_DOUBLE_EQ(edited.model.positionX(), 1.5); // disabling never changes the value

    edited.nextEdit();
    QTest::mouseClick(group->cornerStyle(), Qt::LeftButton);
    EXPECT_TRUE(edited.model.continuousCorners());
    // Set from the model's side this time, to check that the button follows as well as leads.
    edited.model.setContinuousCorners(false);
    EXPECT_FALSE(group->cornerStyle()->isOn());
}

TEST(LayoutGroup, ShadowSwitchAndColour)
{
    EditedModel edited;
    auto* group = new LayoutGroup(&edited.model, QSizeF(1920, 1080));
    InspectorWindow window(group);
    EXPECT_TRUE(group->shadowRows()->isEnabled());
    // Switching the shadow off disables its rows and puts a graphics effect on them. It does not
    // reset them: the offset of 0.012 is still there for when the shadow comes back.
    QTest::mouseClick(group->shadowSection()->sectionSwitch(), Qt::LeftButton);
    EXPECT_FALSE(edited.model.shadowOn());
    EXPECT_FALSE(group->shadowRows()->isEnabled());
    EXPECT_NE(group->shadowRows()->graphicsEffect(), nullptr);
    EXPECT_DOUBLE_EQ(edited.model.shadowOffsetY(), 0.012);
    saveInspectorScreenshot(group, QStringLiteral("layout-group-shadow-off"));
    edited.nextEdit();
    QTest::mouseClick(group->shadowSection()->sectionSwitch(), Qt::LeftButton);
    EXPECT_TRUE(group->shadowRows()->isEnabled());

    edited.nextEdit();
    const int steps = edited.undo.count();
    // The tint is fully transparent on purpose. The colour must still be stored with opacity 0,
    // and not be lost because nothing of it would be visible.
    QColor tint = QColor::fromHsvF(0.6f, 0.5f, 0.8f);
    tint.setAlphaF(0);
    // The signal is sent directly, so the test needs no colour picker. One signal changes two
    // model values, and both must go into one undo step or a single undo would leave half the
    // change.
    emit group->shadowColor()->colorChanged(tint);
    EXPECT_EQ(edited.model.shadowColorHex(), shadowTintFrom(tint).hex);
    EXPECT_EQ(edited.model.shadowOpacity(), 0);
    EXPECT_EQ(edited.undo.count(), steps + 1); // tint and opacity are one step
}

TEST(BackgroundSection, KindsSwapAndAngle)
{
    EditedModel edited;
    auto* group = new LayoutGroup(&edited.model, QSizeF(1920, 1080));
    InspectorWindow window(group);
    // The section belongs to the layout group, so visibility is checked against the whole group
    // and not against the section alone.
    BackgroundSection* section = group->background();
    EXPECT_TRUE(showsIn(section->colorRow(), group));
    EXPECT_FALSE(showsIn(section->angleRow(), group));

    clickSegment(section->kindControl(), 1);
    EXPECT_EQ(edited.model.bgType(), BackgroundType::Gradient);
    EXPECT_TRUE(showsIn(section->angleRow(), group));
    saveInspectorScreenshot(group, QStringLiteral("background-gradient"));
    // Copied before the swap, since the model's values change places. A second swap must bring
    // them back.
    const QColor top = edited.model.bgTop();
    const QColor bottom = edited.model.bgBottom();
    edited.nextEdit();
    QTest::mouseClick(section->swapButton(), Qt::LeftButton);
    EXPECT_EQ(edited.model.bgTop(), bottom);
    EXPECT_EQ(edited.model.bgBottom(), top);
    edited.nextEdit();
    QTest::mouseClick(section->swapButton(), Qt::LeftButton);
    EXPECT_EQ(edited.model.bgTop(), top);

    // The shown angle is folded into the range above -180 up to 180: 270 - 360 = -90, 540 - 360 =
    // 180 and -190 + 360 = 170. The upper end stays 180 and does not turn into -180.
    for (auto [stored, shown] : {std::pair{270.0, "-90°"}, {540.0, "180°"}, {-190.0, "170°"}}) {
        edited.model.setBgAngle(stored);
        EXPECT_EQ(shownText(section->angleRow()), QString::fromUtf8(shown));
        EXPECT_EQ(edited.model.bgAngle(), stored); // only the display folds
    }
    edited.nextEdit();
    // Typed angles are limited, not folded: 500 becomes 180, where folding would give 140.
    typeInto(section->angleRow(), QStringLiteral("500"));
    EXPECT_EQ(edited.model.bgAngle(), 180);

    clickSegment(section->kindControl(), 3);
    EXPECT_TRUE(showsIn(section->noneNote(), group));
    EXPECT_FALSE(showsIn(section->colorRow(), group));
    EXPECT_FALSE(showsIn(section->angleRow(), group));
    saveInspectorScreenshot(group, QStringLiteral("background-none"));
}

TEST(BackgroundSection, ImagesFromDropsAndThePicker)
{
    test::TempDir folder;
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    const QString png = folder.path() + QStringLiteral("/Sky.PNG");
    ASSERT_TRUE(picture.save(png, "PNG"));
    const QString svg = folder.path() + QStringLiteral("/shape.svg");
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. The file exists, so a refusal cannot be put down to a missing path.
    QFile(svg).open(QIODevice::WriteOnly);
    const QString broken = folder.path() + QStringLiteral("/broken.png");
    {
        // The inner scope closes the file and so flushes its text to disk before the drop reads
        // it. The name ends in .png, which gets it past the extension check and leaves the failure
        // to the decoding.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an image at all");
    }

    EditedModel edited;
    // An image background with no path yet is the state in which the drop zone shows.
    edited.model.setBgType(BackgroundType::Image);
    auto* group = new LayoutGroup(&edited.model, QSizeF(1920, 1080));
    InspectorWindow window(group);
    BackgroundSection* section = group->background();
    ASSERT_TRUE(showsIn(section->dropZone(), group));
    saveInspectorScreenshot(group, QStringLiteral("background-drop-zone"));

    // Ignored: not an image extension, not a local file, an unreadable file.
    dropOn(section->dropZone(), {QUrl::fromLocalFile(svg)});
    dropOn(section->dropZone(), {QUrl(QStringLiteral("https://example.com/a.png"))});
    dropOn(section->dropZone(), {QUrl::fromLocalFile(broken)});
    // Gives queued work a chance to run first. Otherwise the check for an empty path could pass
    // before a load had finished.
    QCoreApplication::processEvents();
    EXPECT_TRUE(edited.model.bgImagePath().isEmpty());

    // Only the first of several files counts; a capital extension is fine.
    bool targeted = false;
    dropOn(section->dropZone(), {QUrl::fromLocalFile(png), QUrl::fromLocalFile(broken)}, &targeted);
    EXPECT_TRUE(targeted);
    EXPECT_FALSE(section->dropZone()->targeted());
    // A dropped image may reach the model only after the event loop has run, so the test waits.
    // The broken second file must not get in the way of the first.
    ASSERT_TRUE(waitUntil([&] { return !edited.model.bgImagePath().isEmpty(); }));
    EXPECT_EQ(edited.model.bgImagePath(), png);
    // The size in pixels is stored along with the path, and both are cleared together on removal
    // below.
    EXPECT_EQ(edited.model.bgImageSize(), QSizeF(64, 32));
    EXPECT_TRUE(showsIn(section->imageCard(), group));
    EXPECT_TRUE(section->imageCard()->hasThumbnail());
    EXPECT_FALSE(showsIn(section->dropZone(), group));
    saveInspectorScreenshot(group, QStringLiteral("background-image"));

    edited.nextEdit();
    typeInto(section->blurRow(), QStringLiteral("250"));
    EXPECT_EQ(edited.model.bgImageBlurPx(), 250);

    // An unreadable file from the picker changes nothing; the image stays.
    section->setFilePicker([&](QWidget*) { return std::optional(broken); });
    // Called directly because the drop zone, whose click opens the picker, is hidden while an
    // image is shown. The replaced picker returns a path at once, so no dialog opens and the
    // result can be checked without waiting.
    section->pickBackgroundImage();
    EXPECT_EQ(edited.model.bgImagePath(), png);

    // Colour and back keeps the image and its blur.
    clickSegment(section->kindControl(), 0);
    // Segment 2 is the image kind. Changing kind must not clear the values of the others, so both
    // the card and the blur of 250 come back.
    clickSegment(section->kindControl(), 2);
    EXPECT_TRUE(showsIn(section->imageCard(), group));
    EXPECT_EQ(shownText(section->blurRow()), QStringLiteral("250px"));

    QTest::mouseClick(section->imageCard()->removeButton(), Qt::LeftButton);
    EXPECT_TRUE(edited.model.bgImagePath().isEmpty());
    EXPECT_EQ(edited.model.bgImageSize(), QSizeF(0, 0));
    EXPECT_TRUE(showsIn(section->dropZone(), group));

    section->setFilePicker([&](QWidget*) { return std::optional(png); });
    // With the image removed, the drop zone shows again, and a click on it goes through the picker
    // that was just set.
    QTest::mouseClick(section->dropZone(), Qt::LeftButton);
    EXPECT_EQ(edited.model.bgImagePath(), png);
}

TEST(InteractionGroup, RowsFollowPointerDataAndSwitches)
{
    EditedModel edited;
    auto* group = new InteractionGroup(&edited.model);
    InspectorWindow window(group);
    // Without pointer data: the switch is inert and only the header shows.
    EXPECT_FALSE(group->cursorSection()->sectionSwitch()->isEnabled());
    EXPECT_FALSE(showsIn(group->cursorRows(), group));
    EXPECT_FALSE(showsIn(group->effectsSection(), group));
    // Keystrokes depend on key data of their own, apart from the pointer data, so their switch is
    // inert for a separate reason.
    EXPECT_FALSE(group->showKeys()->isEnabled());
    EXPECT_FALSE(showsIn(group->simpleKeys(), group));
    EXPECT_TRUE(showsIn(group->keysNote(), group));
    saveInspectorScreenshot(group, QStringLiteral("interaction-no-data"));

    edited.model.cursorTrack = pointerTrack();
    edited.model.keyPresses = {KeyPress{1.0, "Ctrl+S", std::nullopt}};
    // The two fields above are plain members and announce nothing. This setter does, and that is
    // when the group reads them and enables its rows.
    edited.model.setShowKeystrokes(false);
    EXPECT_TRUE(group->cursorSection()->sectionSwitch()->isEnabled());
    EXPECT_TRUE(showsIn(group->cursorRows(), group));
    EXPECT_TRUE(showsIn(group->effectsSection(), group));
    // Appears only once hiding of an idle cursor is switched on, as it is further down.
    EXPECT_FALSE(showsIn(group->hideAfter(), group));
    EXPECT_FALSE(showsIn(group->keysNote(), group));
    EXPECT_EQ(shownText(group->smoothing()), QStringLiteral("50%"));
    EXPECT_EQ(shownText(group->size()), QStringLiteral("1x"));

    edited.nextEdit();
    // Percent in the field, fraction in the model: 37 gives 0.37, and 250 is held to the upper
    // limit of 1.
    typeInto(group->smoothing(), QStringLiteral("37"));
    EXPECT_DOUBLE_EQ(edited.model.cursorSmoothing(), 0.37);
    edited.nextEdit();
    typeInto(group->smoothing(), QStringLiteral("250"));
    EXPECT_DOUBLE_EQ(edited.model.cursorSmoothing(), 1);

    edited.nextEdit();
    // The dot has no pointer shape to force, so the option for it goes away.
    clickSegment(group->style(), 1);
    EXPECT_EQ(edited.model.cursorStyle(), CursorStyle::Dot);
    EXPECT_FALSE(showsIn(group->alwaysPointer(), group));
    edited.nextEdit();
    clickSwitch(group->hideIdle());
    EXPECT_TRUE(showsIn(group->hideAfter(), group));
    EXPECT_EQ(shownText(group->hideAfter()), QStringLiteral("2s"));
    edited.nextEdit();
    clickSwitch(group->showKeys());
    EXPECT_TRUE(edited.model.showKeystrokes());
    EXPECT_TRUE(showsIn(group->simpleKeys(), group));
    saveInspectorScreenshot(group, QStringLiteral("interaction"));

    edited.nextEdit();
    // Hiding the cursor takes its rows and the effects section with it, since both depend on a
    // visible cursor.
    QTest::mouseClick(group->cursorSection()->sectionSwitch(), Qt::LeftButton);
    EXPECT_FALSE(edited.model.cursorVisible());
    EXPECT_FALSE(showsIn(group->cursorRows(), group));
    EXPECT_FALSE(showsIn(group->effectsSection(), group));
    // An undone step stays on the stack for redo, so the count would not change. The index does,
    // and it must fall by exactly one.
    const int steps = edited.undo.count();
    edited.undo.undo();
    EXPECT_TRUE(edited.model.cursorVisible());
    EXPECT_EQ(edited.undo.index(), steps - 1);
    EXPECT_TRUE(showsIn(group->effectsSection(), group));
}

TEST(AnimationGroup, EffectRowsFollowTheChoice)
{
    EditedModel edited;
    auto* group = new AnimationGroup(&edited.model);
    InspectorWindow window(group);
    AnimEffectRows* intro = group->intro();
    // With no effect chosen there is nothing to time or ease, so only the effect list shows.
    EXPECT_FALSE(showsIn(intro->easingRow(), group));
    EXPECT_FALSE(showsIn(intro->duration(), group));

    intro->effect()->open();
    ASSERT_TRUE(intro->effect()->isOpen());
    // The popup finds its rows by int, hence the cast. The click must make a single undo step.
    QTest::mouseClick(intro->effect()->popup()->rowFor(int(CardAnimationType::Slide)), Qt::LeftButton);
    EXPECT_EQ(edited.model.enterAnimation(), CardAnimationType::Slide);
    EXPECT_EQ(edited.undo.count(), 1);
    ASSERT_TRUE(showsIn(intro->directionRow(), group));
    EXPECT_EQ(intro->direction()->selectedIndex(), 3);
    // The option at the same index is labelled differently on the two sides: an up arrow for the
    // intro and a down arrow for the outro.
    EXPECT_EQ(intro->direction()->options()[3].label, QStringLiteral("\u2191"));
    EXPECT_EQ(group->outro()->direction()->options()[3].label, QStringLiteral("\u2193"));

    // A fade has no direction but still runs over time. The direction row goes, while easing and
    // duration stay.
    edited.model.setEnterAnimation(CardAnimationType::Fade);
    EXPECT_FALSE(showsIn(intro->directionRow(), group));
    EXPECT_TRUE(showsIn(intro->easingRow(), group));
    EXPECT_EQ(intro->easing()->currentLabel(), QStringLiteral("Ease out"));
    EXPECT_EQ(shownText(intro->duration()), QStringLiteral("0.75s"));
    EXPECT_FALSE(showsIn(intro->curve(), group));

    // The curve editor shows for custom easing only, and it takes its handles from the model's
    // curve in the same order.
    edited.model.setEnterEasing(CardEasing::Custom);
    EXPECT_TRUE(showsIn(intro->curve(), group));
    edited.model.setEnterBezier(BezierCurve{0.1, 0.2, 0.3, 0.4});
    EXPECT_EQ(intro->curve()->curve(), (BezierHandles{0.1, 0.2, 0.3, 0.4}));
    saveInspectorScreenshot(group, QStringLiteral("animation"));

    edited.nextEdit();
    // Durations are held to at most 2 seconds.
    typeInto(intro->duration(), QStringLiteral("3"));
    EXPECT_EQ(edited.model.enterDuration(), 2);
    edited.nextEdit();
    QTest::mouseClick(group->motionBlur()->sectionSwitch(), Qt::LeftButton);
    EXPECT_TRUE(edited.model.motionBlur());
    edited.nextEdit();
    clickSwitch(group->zoomTrack());
    EXPECT_FALSE(edited.model.autoZoomEnabled());
}

TEST(WebcamGroup, CameraRowsAndTheRadiusLimit)
{
    EditedModel edited;
    auto* group = new WebcamGroup(&edited.model);
    InspectorWindow window(group);
    EXPECT_TRUE(showsIn(group->noCameraNote(), group));
    // The accessor gives a general widget, so it is cast to a label to reach the text.
    EXPECT_EQ(qobject_cast<QLabel*>(group->noCameraNote())->text(),
              QStringLiteral("No camera recording in this project. Pick a camera in the capture module to record it "
                             "alongside the screen."));
    EXPECT_FALSE(showsIn(group->showCamera(), group));
    EXPECT_FALSE(showsIn(group->shadowSection(), group));
    saveInspectorScreenshot(group, QStringLiteral("webcam-no-camera"));

    edited.model.cameraPath = QStringLiteral("/recording/camera.mp4");
    // The path above is a plain member. The setter brings the change notice that makes the group
    // look at it and swap the note for the camera rows.
    edited.model.setCameraOn(true);
    EXPECT_TRUE(showsIn(group->cameraRows(), group));
    EXPECT_TRUE(showsIn(group->shadowSection(), group));
    EXPECT_EQ(shownText(group->size()), QStringLiteral("20%"));
    EXPECT_EQ(shownText(group->strength()), QStringLiteral("15%"));
    EXPECT_EQ(shownText(group->softness()), QStringLiteral("60%"));
    EXPECT_EQ(shownText(group->offsetY()), QStringLiteral("20%"));
    // The limit is half the shorter side, where the corners become a full round: 216 / 2 = 108.
    EXPECT_DOUBLE_EQ(group->radius()->box()->rules().upper, 108);
    saveInspectorScreenshot(group, QStringLiteral("webcam"));

    edited.nextEdit();
    clickSegment(group->shape(), 2);
    EXPECT_EQ(edited.model.cameraShape(), CameraShape::Portrait);
    // Portrait narrows the picture to 9/16 of its height: 216 * 9/16 = 121.5, and half of that is
    // 60.75. The limit has to be worked out again whenever the shape changes.
    EXPECT_DOUBLE_EQ(group->radius()->box()->rules().upper, 60.75);
    // The stored radius of 40 still fits under the new limit, so the change of shape leaves it
    // alone. A typed 90 does not fit and is cut to 60.75.
    EXPECT_EQ(edited.model.cameraRadiusPx(), 40);
    edited.nextEdit();
    typeInto(group->radius(), QStringLiteral("90"));
    EXPECT_DOUBLE_EQ(edited.model.cameraRadiusPx(), 60.75);

    // Values up to 500 are stored as typed, and 600 is cut to 500.
    for (auto [typed, stored] : {std::pair{"350", 350.0}, {"600", 500.0}}) {
        edited.nextEdit();
        typeInto(group->padding(), QString::fromLatin1(typed));
        EXPECT_EQ(edited.model.cameraPadding(), stored);
    }

    // An aspect that is not a number leaves a valid, empty range.
    edited.model.cameraAspect = std::numeric_limits<double>::quiet_NaN();
    // The original shape takes its proportions from cameraAspect, so this is where NaN enters the
    // limit. Comparisons with NaN are false, so it could slip through a plain minimum or maximum.
    edited.model.setCameraShape(CameraShape::Original);
    const NumberFieldRules rules = group->radius()->box()->rules();
    EXPECT_EQ(rules.upper, 0);
    // The lower bound must not pass the upper one, because limiting a value to a reversed range
    // has no sensible result. With both at 0, whatever is typed is stored as 0.
    EXPECT_LE(rules.lower, rules.upper);
    edited.nextEdit();
    typeInto(group->radius(), QStringLiteral("30"));
    EXPECT_EQ(edited.model.cameraRadiusPx(), 0);

    edited.nextEdit();
    clickSwitch(group->showCamera());
    EXPECT_FALSE(edited.model.cameraOn());
    EXPECT_FALSE(showsIn(group->cameraRows(), group));
    EXPECT_FALSE(showsIn(group->shadowSection(), group));
}

TEST(AudioGroup, TracksIncludeProfileAndDecibels)
{
    EditedModel edited;
    auto* group = new AudioGroup(&edited.model);
    InspectorWindow window(group);
    ASSERT_NE(group->emptySection(), nullptr);
    QString note;
    // The section may hold other labels, so the note is found by how it begins and then compared
    // in full.
    for (const QLabel* label : group->emptySection()->findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("No audio")))
            note = label->text();
    EXPECT_EQ(note, QStringLiteral("No audio in this project. Pick a microphone (or turn on system audio) in the "
                                   "capture module to record it alongside the screen."));
    EXPECT_TRUE(group->tracks().empty());
    saveInspectorScreenshot(group, QStringLiteral("audio-none"));

    AudioTrack mic;
    mic.kind = AudioTrackKind::Microphone;
    mic.volume = 0.5;
    AudioTrack system;
    system.kind = AudioTrackKind::System;
    edited.model.setAudioTracks({mic, system});
    // Lets the window catch up with the new rows before the test looks at them and clicks them.
    window.settle();
    ASSERT_EQ(group->tracks().size(), 2u);
    EXPECT_EQ(group->emptySection(), nullptr);
    // These references are used to the end of the test. Edits to a track's values must therefore
    // update its rows in place; building them anew would leave the references dangling.
    const auto& micRows = group->tracks()[0];
    const auto& systemRows = group->tracks()[1];
    EXPECT_NE(micRows.profile, nullptr);
    // The profile choice exists for the microphone only. For system audio the pointer is null, so
    // code that walks the tracks has to check it.
    EXPECT_EQ(systemRows.profile, nullptr);
    // The model stores gain and the field shows decibels: 20 * log10(0.5) is about -6.02, shown as
    // -6, and a gain of 1 is 0 dB.
    EXPECT_EQ(shownText(micRows.volume), QStringLiteral("-6 dB"));
    EXPECT_EQ(shownText(systemRows.volume), QStringLiteral("0 dB"));
    saveInspectorScreenshot(group, QStringLiteral("audio"));

    edited.nextEdit();
    clickSegment(micRows.profile, 2);
    EXPECT_EQ(edited.model.audioTracks()[0].profile, AudioProfile::Warm);
    EXPECT_EQ(edited.model.audioTracks()[1].profile, AudioProfile::Original);
    // Setting the tracks was the first step and the profile click the second.
    EXPECT_EQ(edited.undo.count(), 2);

    // Gain is 10^(dB / 20): -47 gives 0.0044668 and 6 gives 1.9952623. The bottom of the range,
    // -48, means silence and is stored as exactly 0, not as the small gain the formula gives. 20
    // is cut to the maximum of 6.
    for (auto [typed, gain] : {std::pair{"-48", 0.0}, {"-47", 0.0044668}, {"6", 1.9952623}, {"20", 1.9952623}}) {
        edited.nextEdit();
        typeInto(systemRows.volume, QString::fromLatin1(typed));
        EXPECT_NEAR(edited.model.audioTracks()[1].volume, gain, 1e-6) << typed;
    }

    edited.nextEdit();
    // The switch says "include" but the model stores the opposite, so switching it off sets muted.
    // Only the rows of this track hide.
    clickSwitch(micRows.include);
    EXPECT_TRUE(edited.model.audioTracks()[0].muted);
    EXPECT_FALSE(showsIn(micRows.profile, group));
    EXPECT_FALSE(showsIn(micRows.volume, group));
    EXPECT_TRUE(showsIn(systemRows.volume, group));
    edited.nextEdit();
    // Muting kept the profile and the volume, so both show their old values when the track is
    // included again.
    clickSwitch(micRows.include);
    EXPECT_EQ(micRows.profile->selectedIndex(), 2);
    EXPECT_EQ(shownText(micRows.volume), QStringLiteral("-6 dB"));
}

} // namespace
} // namespace ostrel
