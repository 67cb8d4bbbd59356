// The inspector's pure rules as tables: decibels, the angle fold, the camera
// radius limit, the mask's pixel mapping, the pin rule, the text limit, the
// panel's groups and column rule, and the card's position freedom.

#include "editor/EditorModel.h"
#include "settingspanel/AnimationControls.h"
#include "settingspanel/AnnotationPinRule.h"
#include "settingspanel/CameraRadiusLimit.h"
#include "settingspanel/ClipEditor.h"
#include "settingspanel/GradientAngle.h"
#include "settingspanel/MaskPixelBox.h"
#include "settingspanel/PanelGroup.h"
#include "settingspanel/PanelSelection.h"
#include "settingspanel/PositionFreedom.h"
#include "settingspanel/ShadowTint.h"
#include "settingspanel/StoredRange.h"
#include "settingspanel/VolumeDecibels.h"
#include "uikit/GraphemeCount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ostrel {
namespace {

// NaN is unequal even to itself, so these tests use it as input and expect a finite number, an
// empty optional or a refusal back.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Gain and decibels are related by 20 × log10(gain), with a floor at -48 dB that stands for
// silence and a ceiling at +6 dB when turning decibels into gain.
TEST(SettingsPanelTables, DecibelsBothWays)
{
    struct Case {
        double gain;
        double decibels;
    };
    // A gain of 0.5 gives 20 × log10(0.5) = -6.0206. A gain of 0.0001 would be -80 dB, so it is
    // held at -48, which is also the reading for zero and NaN.
    for (const Case& c : {Case{1, 0}, Case{0.5, -6.0206}, Case{0, -48}, Case{0.0001, -48}, Case{0.00011, -48},
                          Case{nan, -48}, Case{1.99526, 6}})
        EXPECT_NEAR(decibelsOfGain(c.gain), c.decibels, 0.001) << c.gain;
    // At -48 the gain is exactly 0, not the 0.00398 that the formula gives, so the bottom of the
    // range is true silence. One step up, -47 follows the formula again: 10^(-47 / 20) = 0.004467.
    for (const Case& c : {Case{0, -48}, Case{0.004467, -47}, Case{1.995262, 6}, Case{1, 0}, Case{0, -60}})
        EXPECT_NEAR(gainOfDecibels(c.decibels), c.gain, 0.00001) << c.decibels;
    // An unusable number of decibels falls to silence rather than to full volume.
    EXPECT_EQ(gainOfDecibels(nan), 0);
    EXPECT_NEAR(gainOfDecibels(infinity), 1.995262, 0.00001); // never past the slider's end
}

// Folding adds or removes whole turns of 360 until the angle lies within -180 to 180, both ends
// included.
TEST(SettingsPanelTables, GradientAngleFoldsOnlyForDisplay)
{
    struct Case {
        double stored;
        double shown;
    };
    // 270 - 360 = -90 and -190 + 360 = 170. The two ends are the same direction but keep their
    // sign: 540 folds to 180 and -540 to -180, and neither 180 nor -180 is changed.
    for (const Case& c : {Case{270, -90}, Case{540, 180}, Case{-190, 170}, Case{180, 180}, Case{-180, -180},
                          Case{0, 0}, Case{-540, -180}, Case{nan, 0}})
        EXPECT_EQ(foldedGradientAngle(c.stored), c.shown) << c.stored;
}

// The expected maximum is half the camera's shorter side in pixels, since a larger corner radius
// would have no room. Sizes or aspects that make no sense must give 0, so that a slider built on
// the result has a valid range.
TEST(SettingsPanelTables, CameraRadiusLimitIsAlwaysAUsableRange)
{
    struct Case {
        double size;
        CameraShape shape;
        double aspect;
        double maximum;
    };
    // The figures fit a camera 0.2 × 1080 = 216 px high. Shapes at least that wide give 216 / 2 =
    // 108. Portrait gives 216 × 9 / 16 / 2 = 60.75 whatever the source aspect, while Original
    // follows it: 216 × 0.5 / 2 = 54.
    for (const Case& c : {Case{0.2, CameraShape::Original, 16.0 / 9.0, 108},
                          Case{0.2, CameraShape::Portrait, 16.0 / 9.0, 60.75},
                          Case{0.2, CameraShape::Square, 16.0 / 9.0, 108},
                          Case{0.2, CameraShape::Landscape, 16.0 / 9.0, 108},
                          Case{0.2, CameraShape::Original, 4.0 / 3.0, 108},
                          Case{0.2, CameraShape::Original, 0.5, 54},
                          // Values a project could hold: the range stays 0 … 0.
                          Case{0.2, CameraShape::Original, nan, 0}, Case{nan, CameraShape::Square, 1, 0},
                          Case{-0.3, CameraShape::Square, 1, 0}, Case{0.2, CameraShape::Original, -2, 0},
                          Case{infinity, CameraShape::Square, 1, 0}}) {
        const double maximum = maximumCameraRadiusPx(c.size, c.shape, c.aspect);
        EXPECT_NEAR(maximum, c.maximum, 1e-9) << c.size << " " << int(c.shape) << " " << c.aspect;
        EXPECT_GE(maximum, 0);
    }
}

// A mask stores its centre and size as fractions of the video, while the fields show its left and
// top edges and its size in pixels. Each write therefore has to convert between edge and centre.
TEST(SettingsPanelTables, MaskPixelMapping)
{
    const QSizeF video(1920, 1080);
    MaskRegion mask;
    mask.x = 0.5;
    mask.y = 0.5;
    mask.w = 0.25;
    mask.h = 0.25;
    // Left is (0.5 - 0.25 / 2) × 1920 = 720, and Top is 0.375 × 1080 = 405.
    EXPECT_DOUBLE_EQ(MaskPixelBox::read(mask, MaskPixelField::Left, video), 720);
    EXPECT_DOUBLE_EQ(MaskPixelBox::read(mask, MaskPixelField::Top, video), 405);
    EXPECT_DOUBLE_EQ(MaskPixelBox::read(mask, MaskPixelField::Width, video), 480);
    EXPECT_DOUBLE_EQ(MaskPixelBox::read(mask, MaskPixelField::Height, video), 270);

    MaskRegion narrow = mask;
    // Keeping the left edge at 720 while the width drops to 100 means the stored centre must move
    // too, to (720 + 50) / 1920, about 0.401.
    ASSERT_TRUE(MaskPixelBox::write(narrow, MaskPixelField::Width, 100, video));
    EXPECT_DOUBLE_EQ(narrow.w, 100.0 / 1920);
    EXPECT_NEAR(MaskPixelBox::read(narrow, MaskPixelField::Left, video), 720, 1e-9); // the left edge stays
    // The 5 is raised to the 20 px minimum before the centre is worked out, so the centre lands at
    // 405 + 10 = 415 px and the top edge stays at 405.
    ASSERT_TRUE(MaskPixelBox::write(narrow, MaskPixelField::Height, 5, video));
    EXPECT_NEAR(narrow.h * 1080, 20, 1e-9); // never below 20 px
    EXPECT_NEAR(MaskPixelBox::read(narrow, MaskPixelField::Top, video), 405, 1e-9);

    MaskRegion past = mask;
    // The mask is 480 px wide, so its right edge goes to 1800 + 480 = 2280 and its centre to 2040
    // / 1920 = 1.0625, a stored fraction above 1.
    ASSERT_TRUE(MaskPixelBox::write(past, MaskPixelField::Left, 1800, video));
    EXPECT_NEAR((past.x + past.w / 2) * 1920, 2280, 1e-9); // 360 px past the right edge; nothing pulls it back

    // No video size yet: a write would divide by zero and store infinity.
    for (QSizeF unknown : {QSizeF(0, 0), QSizeF(1920, 0), QSizeF(nan, 1080)}) {
        // A refused write must leave the mask as it was. One missing dimension is enough to refuse
        // all four fields, even Left and Width when just the height is 0.
        MaskRegion untouched = mask;
        for (MaskPixelField field :
             {MaskPixelField::Left, MaskPixelField::Top, MaskPixelField::Width, MaskPixelField::Height})
            EXPECT_FALSE(MaskPixelBox::write(untouched, field, 100, unknown));
        EXPECT_EQ(untouched, mask);
    }
    // A good video size does not help if the typed value itself is NaN.
    EXPECT_FALSE(MaskPixelBox::write(mask, MaskPixelField::Left, nan, video));

    EXPECT_EQ(MaskPixelBox::range(MaskPixelField::Width, video), std::make_pair(20.0, 1920.0));
    EXPECT_EQ(MaskPixelBox::range(MaskPixelField::Top, video), std::make_pair(0.0, 1080.0));
    // The video is smaller than the 20 px minimum, so the upper end is raised to 20 as well. A
    // range of 20 to 10 would be upside down.
    EXPECT_EQ(MaskPixelBox::range(MaskPixelField::Height, QSizeF(10, 10)), std::make_pair(20.0, 20.0));
}

// A chip centred both ways would sit right on the pointer it is pinned to. When a write leads to
// that, one axis moves away, and which one depends on what was just written.
TEST(SettingsPanelTables, PinnedChipIsNeverCentredOnBothAxes)
{
    using H = AnnotationAnchorH;
    using V = AnnotationAnchorV;
    struct Case {
        bool pinned;
        std::optional<H> h;
        std::optional<V> v;
        std::optional<AnnotationAnchor> older;
        AnnotationWrite write;
        std::optional<AnchorMove> move;
    };
    // The axis just chosen is kept and the other one gives way: writing the horizontal anchor
    // moves the vertical to Top, and writing the vertical moves the horizontal to Left. Turning
    // the pin on chooses neither axis, and then the horizontal one moves. An empty move means the
    // anchors can stay.
    const Case cases[] = {
        {true, H::Center, V::Center, {}, AnnotationWrite::HorizontalAnchor, AnchorMove(V::Top)},
        {true, H::Center, V::Center, {}, AnnotationWrite::VerticalAnchor, AnchorMove(H::Left)},
        {true, H::Center, V::Center, {}, AnnotationWrite::Pin, AnchorMove(H::Left)},
        {true, {}, {}, {}, AnnotationWrite::Pin, AnchorMove(H::Left)}, // absent reads as centre
        {true, H::Center, V::Top, {}, AnnotationWrite::HorizontalAnchor, std::nullopt},
        {true, H::Right, V::Center, {}, AnnotationWrite::VerticalAnchor, std::nullopt},
        {true, {}, {}, AnnotationAnchor::Top, AnnotationWrite::Pin, std::nullopt}, // older anchor counts
        {false, H::Center, V::Center, {}, AnnotationWrite::Pin, std::nullopt},
    };
    for (const Case& c : cases) {
        Annotation annotation;
        annotation.pinToCursor = c.pinned;
        annotation.anchorH = c.h;
        annotation.anchorV = c.v;
        annotation.anchor = c.older;
        EXPECT_EQ(pinnedAnchorMove(annotation, c.write), c.move);
    }

    Annotation older;
    older.anchor = AnnotationAnchor::Top;
    // The older single anchor Top reads as centred across and at the top. This is why the pinned
    // row with that anchor in the table needs no move.
    EXPECT_EQ(older.effectiveAnchors(), std::make_pair(H::Center, V::Top));
}

// The limit of 40 counts graphemes, not UTF-16 units, so a cut can't fall inside an emoji or
// between a letter and its accent.
TEST(SettingsPanelTables, TextLimitCountsUserPerceivedCharacters)
{
    // Three emoji of two units each and two joiners make 8 UTF-16 units that count as one
    // character, so 40 of them take 320 units.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one ZWJ sequence
    const QString accented = QStringLiteral("e\u0301");                                    // e + combining accent
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7");
    struct Case {
        QString typed;
        QString kept;
    };
    // In the flag row, 39 flags and the `a` fill the 40 places, so the `b` is dropped.
    const Case cases[] = {
        {QString(60, u'a'), QString(40, u'a')},
        {family.repeated(41), family.repeated(40)},
        {accented.repeated(45), accented.repeated(40)},
        {flag.repeated(39) + QStringLiteral("ab"), flag.repeated(39) + QStringLiteral("a")},
        {QString(), QString()},
        {QStringLiteral("short"), QStringLiteral("short")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(limitedAnnotationText(c.typed), c.kept) << c.typed.toStdString();
        EXPECT_LE(graphemeCount(limitedAnnotationText(c.typed)), 40);
    }
    // Pins the counter itself at exactly 40, since the upper bound in the loop would also hold for
    // one that counts too low.
    EXPECT_EQ(graphemeCount(family.repeated(40)), 40);
}

TEST(SettingsPanelTables, PanelGroupsAndTheColumnRule)
{
    // Both lists are indexed by the enum's value, so their order must match the order of
    // PanelGroup. The raw value and the label can differ: `frame` is shown as Layout.
    const QStringList raw{"frame", "cursor", "camera", "webcam", "audio"};
    const QStringList labels{"Layout", "Interaction", "Animation", "Webcam", "Audio"};
    for (PanelGroup group : allPanelGroups) {
        EXPECT_EQ(panelGroupRawValue(group), raw[int(group)]);
        EXPECT_EQ(panelGroupRailLabel(group), labels[int(group)]);
        EXPECT_EQ(panelGroupFromRawValue(raw[int(group)]), group);
    }
    // Matching is exact: neither a capital letter nor a lower-case form of the rail label is
    // accepted.
    for (const QString& other : {QStringLiteral("Frame"), QStringLiteral(""), QStringLiteral("layout")})
        EXPECT_EQ(panelGroupFromRawValue(other), std::nullopt);

    // The setters below add one selection on top of another without clearing the earlier ones,
    // going up in rank: mask, annotation, pause, zoom segment, clips. The column follows the
    // highest rank that is set, whichever was set last.
    PanelSelection selection;
    EXPECT_EQ(selection.column(), PanelColumn::Group);
    selection.setMaskID(QUuid::createUuid());
    EXPECT_EQ(selection.column(), PanelColumn::MaskEditor);
    selection.setAnnotationID(QUuid::createUuid());
    EXPECT_EQ(selection.column(), PanelColumn::AnnotationEditor);
    selection.setDwellID(QUuid::createUuid());
    EXPECT_EQ(selection.column(), PanelColumn::PauseEditor); // a pause wins over an annotation
    selection.setZoomSegmentID(QUuid::createUuid());
    EXPECT_EQ(selection.column(), PanelColumn::ZoomSegmentEditor);
    selection.setClipIDs({QUuid::createUuid()});
    EXPECT_EQ(selection.column(), PanelColumn::ClipEditor);
    selection.setClipIDs({});
    EXPECT_EQ(selection.column(), PanelColumn::ZoomSegmentEditor); // lower ranks stay set
    // Clears the mask, annotation, pause and zoom segment together, all of which are still set
    // here.
    selection.clearItems();
    EXPECT_FALSE(selection.hasItem());
}

// The card can be moved along an axis just when it leaves free room there. The first flag is for
// the horizontal axis, the second for the vertical.
TEST(SettingsPanelTables, PositionFreedomFollowsTheCardsRoom)
{
    EditorModel model;
    const QSizeF video(1920, 1080);
    // Padding and inset would shrink the card and free both axes, so they are zero while the
    // aspect alone is tested.
    model.setPaddingFraction(0);
    model.setInsetPx(0);
    EXPECT_EQ(positionFreedom(model, video), (PositionFreedom{false, false})); // Auto: the card fills the canvas
    model.setOutputAspect(OutputAspect::R16_9);
    EXPECT_EQ(positionFreedom(model, video), (PositionFreedom{false, false}));
    // A 16:9 card spans the full width of a square canvas and covers 9 / 16 of its height, leaving
    // room up and down.
    model.setOutputAspect(OutputAspect::R1_1);
    EXPECT_EQ(positionFreedom(model, video), (PositionFreedom{false, true})); // taller than the video
    // Here the card fills the height and takes 0.5625 / 0.8, about 70 %, of the canvas width.
    model.setOutputAspect(OutputAspect::R4_5);
    EXPECT_EQ(positionFreedom(model, QSizeF(1080, 1920)), (PositionFreedom{true, false})); // wider than a portrait video
    model.setOutputAspect(OutputAspect::Auto);
    // Even 1 % of padding leaves room on both axes, although Auto matches the canvas to the video.
    model.setPaddingFraction(0.01);
    EXPECT_EQ(positionFreedom(model, video), (PositionFreedom{true, true}));
    // No video size at all still gives an answer.
    EXPECT_NO_FATAL_FAILURE(positionFreedom(model, QSizeF(0, 0)));
}

TEST(SettingsPanelTables, SmallRulesOfTheControls)
{
    // Values outside the range are pulled to the nearer end, infinities included. NaN has no
    // nearer end and a range from 1 to 0 holds no value, so both give an empty result.
    EXPECT_EQ(storedWithin(5, 0, 1), 1.0);
    EXPECT_EQ(storedWithin(-infinity, 0, 1), 0.0);
    EXPECT_EQ(storedWithin(nan, 0, 1), std::nullopt);
    EXPECT_EQ(storedWithin(0.5, 1, 0), std::nullopt);

    // Exactly one clip drops the number. Zero takes the plural form.
    EXPECT_EQ(ClipEditor::titleFor(1), QStringLiteral("Clip"));
    EXPECT_EQ(ClipEditor::titleFor(3), QStringLiteral("3 clips"));
    EXPECT_EQ(ClipEditor::titleFor(0), QStringLiteral("0 clips"));

    // Intro arrows show where the card travels; outro arrows the named side.
    EXPECT_EQ(slideDirectionArrow(SlideDirection::Down, true), QStringLiteral("\u2191"));
    EXPECT_EQ(slideDirectionArrow(SlideDirection::Down, false), QStringLiteral("\u2193"));
    // A card that comes in from the left travels right, so it gets the same arrow as one that
    // leaves to the right.
    EXPECT_EQ(slideDirectionArrow(SlideDirection::Left, true), QStringLiteral("\u2192"));
    EXPECT_EQ(slideDirectionArrow(SlideDirection::Right, false), QStringLiteral("\u2192"));

    // 0.5 becomes 128 = 0x80 and 0.25 becomes 64 = 0x40. The alpha goes into the opacity and
    // leaves the hex value alone.
    const ShadowTint tint = shadowTintFrom(QColor::fromRgbF(0.5f, 0.25f, 1.0f, 0.3f));
    EXPECT_EQ(tint.hex, 0x8040FFu);
    EXPECT_NEAR(tint.opacity, 0.3, 1e-4); // QColor keeps 16 bits a channel
    // An HSV colour keeps hue, saturation and value inside QColor, so it has to be converted to
    // RGB before the channels are packed.
    const ShadowTint fromHsv = shadowTintFrom(QColor::fromHsv(0, 255, 255));
    EXPECT_EQ(fromHsv.hex, 0xFF0000u);
    // An invalid colour still gives a usable tint: opaque black.
    const ShadowTint invalid = shadowTintFrom(QColor());
    EXPECT_EQ(invalid.hex, 0u);
    EXPECT_EQ(invalid.opacity, 1.0);
    // QColor::rgb() fills the top byte with 0xFF, so the mask leaves just the three colour
    // channels to compare.
    EXPECT_EQ(shadowTintColor(0x336699, 0.15).rgb() & 0xFFFFFF, 0x336699u);
}

} // namespace
} // namespace ostrel
