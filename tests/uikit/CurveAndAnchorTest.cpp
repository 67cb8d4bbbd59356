/*
 * Tests the easing glyph, the bezier editor with its text field and draggable plot, and the anchor
 * picker. Plain geometry is checked through static functions without a window; most of the rest
 * runs in a TestWindow with simulated mouse and keys. The editor's text field and plot work on one
 * curve, so a change made through either, or through setCurve, has to show in the text. The last
 * test saves images and asserts nothing.
 */
#include "ControlShots.h"
#include "TestWindow.h"

#include <QHBoxLayout>

#include "uikit/EasingGlyph.h"
#include "uikit/FAnchorPicker.h"
#include "uikit/FBezierEditor.h"
#include "uikit/FInlineTextField.h"
#include "uikit/Theme.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace ostrel {
namespace {

// Starts at 0 and ends at 1 but overshoots on the way: the slope is zero at t - 1 = -0.42, so the
// peak comes at t of about 0.58 with a value of about 1.10.
double spring(double t)
{
    return 1 + 2.70158 * std::pow(t - 1, 3) + 1.70158 * std::pow(t - 1, 2);
}

TEST(EasingGlyph, PointsSpanTheFrameWithRoomForOvershoot)
{
    const QRectF frame(0, 0, 16, 13);
    const std::vector<QPointF> linear = EasingGlyph::points([](double t) { return t; }, frame);
    ASSERT_EQ(linear.size(), 25u);
    EXPECT_DOUBLE_EQ(linear.front().x(), 0);
    // The frame covers values from -0.15 to 1.15, a span of 1.3 on 13 px, so 10 px stand for 1.
    // The value 0 therefore lies at y = 11.5 and the value 1 at y = 1.5.
    EXPECT_NEAR(linear.front().y(), 13 * (1 - 0.15 / 1.3), 1e-9);
    EXPECT_DOUBLE_EQ(linear.back().x(), 16);
    EXPECT_NEAR(linear.back().y(), 13 * (1 - 1.15 / 1.3), 1e-9);

    // y grows downwards, so the highest point has the smallest y. The peak of about 1.10 lands at
    // 13 * (1 - 1.25 / 1.3) = 0.5.
    double highest = 13;
    for (const QPointF& p : EasingGlyph::points(spring, frame))
        highest = std::min(highest, p.y());
    EXPECT_GT(highest, 0.3); // the overshoot stays inside the frame
    EXPECT_LT(highest, 0.7);
}

TEST(BezierEditor, TypedNumbersCommitAndNormalise)
{
    TestWindow window;
    auto* editor = window.add(new FBezierEditor({0.42, 0, 0.58, 1}));
    QSignalSpy edits(editor, &FBezierEditor::curveEdited);
    FInlineTextField* field = editor->textField();
    EXPECT_EQ(field->text(), QStringLiteral("0.42, 0, 0.58, 1"));

    struct Case {
        const char* typed;
        BezierHandles expected;
        const char* shown;
    };
    // The rows run in order on one editor. The second has only three numbers, so the result of the
    // first stays. In the third the letter is skipped, leaving -1, 3, 2, 0; the x values are held
    // to 0..1, so -1 becomes 0 and 2 becomes 1, while the y of 3 is kept.
    const Case cases[] = {
        {"0.25, 0.1, 0.25, 1", {0.25, 0.1, 0.25, 1}, "0.25, 0.10, 0.25, 1"},
        {"0.1, 0.2, 0.3", {0.25, 0.1, 0.25, 1}, "0.25, 0.10, 0.25, 1"},
        {"x, -1, 3, 2, 0", {0, 3, 1, 0}, "0, 3, 1, 0"},
    };
    for (const Case& c : cases) {
        field->setFocus();
        // Keys typed before the field is editing could be lost, so wait for it; selectAll then
        // lets the first key replace the old text.
        ASSERT_TRUE(waitUntil([&] { return field->isEditing(); }));
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(editor->curve() == c.expected) << c.typed;
        EXPECT_EQ(field->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    // The first and third rows count as edits; the refused one emits nothing.
    EXPECT_EQ(edits.count(), 2);

    editor->setCurve({0.5, 0.5, 0.5, 0.5}); // from outside: the text follows
    EXPECT_EQ(field->text(), QStringLiteral("0.50, 0.50, 0.50, 0.50"));
}

TEST(BezierEditor, DraggingKnobsPinsAndLocksAxes)
{
    TestWindow window(300);
    auto* editor = window.add(new FBezierEditor({0.25, 0.25, 0.75, 0.75}));
    FBezierPlot* plot = editor->plot();
    const QRectF r = plot->plotRect();
    // The knobs start half the plot width apart, so this keeps them more than 25 px from each
    // other and fails early if the plot was not laid out.
    ASSERT_GT(r.width(), 50);

    // Past the right edge: x pinned at 1; y follows above the plot.
    const QPoint knob1 = plot->pointFor(0.25, 0.25).toPoint();
    const QPoint past(plot->width() + 10, -15);
    QTest::mousePress(plot, Qt::LeftButton, {}, knob1);
    QTest::mouseMove(plot, past);
    QTest::mouseRelease(plot, Qt::LeftButton, {}, past);
    EXPECT_DOUBLE_EQ(editor->curve().x1, 1);
    // Values rise from r.bottom() upwards, so a cursor at y = -15 gives (bottom + 15) / height.
    // The knob takes the cursor's own position: an offset kept from the press, which was rounded
    // to whole pixels, could miss by more than 1e-9.
    EXPECT_NEAR(editor->curve().y1, (r.bottom() + 15) / r.height(), 1e-9);
    EXPECT_EQ(editor->curve().x2, 0.75); // the other knob is untouched

    editor->setCurve({0.25, 0.25, 0.75, 0.75});
    const QPoint knob2 = plot->pointFor(0.75, 0.75).toPoint();
    QTest::mousePress(plot, Qt::LeftButton, Qt::ShiftModifier, knob2);
    // QTest::mouseMove takes no modifiers, so the Shift drag goes through mouseEvent. It moves 20
    // px left and 8 px down and is checked while the button is still held.
    QTest::mouseEvent(QTest::MouseMove, plot, Qt::NoButton, Qt::ShiftModifier, knob2 + QPoint(-20, 8));
    // Shift: the larger (horizontal) movement wins, y keeps its start value.
    EXPECT_DOUBLE_EQ(editor->curve().y2, 0.75);
    EXPECT_LT(editor->curve().x2, 0.75);
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::ShiftModifier, knob2 + QPoint(-20, 8));
    EXPECT_EQ(editor->textField()->text(), bezierText(editor->curve()));

    // Dragging down past the plot pins y at -0.5.
    QTest::mousePress(plot, Qt::LeftButton, {}, plot->pointFor(editor->curve().x2, editor->curve().y2).toPoint());
    const QPoint below(int(r.center().x()), int(r.bottom() + 0.6 * r.height()));
    QTest::mouseMove(plot, below);
    QTest::mouseRelease(plot, Qt::LeftButton, {}, below);
    EXPECT_DOUBLE_EQ(editor->curve().y2, -0.5);
}

TEST(AnchorPicker, TargetsChangeOnlyTheirOwnAxis)
{
    const auto targets = FAnchorPicker::targets(60, 40, 14);
    // Distance from the box centre to the middle of an outer bar: half the box, a gap of 6 and
    // half of the 14 px bar, so 43 sideways and 33 up or down.
    const qreal ox = 30 + 6 + 7;
    const qreal oy = 20 + 6 + 7;
    struct Case {
        QPointF offset;
        std::optional<HorizontalAnchor> h;
        std::optional<VerticalAnchor> v;
    };
    // Each target sets one axis and leaves the other empty, which is how a click keeps the other
    // anchor. The two centre targets overlap in the middle, where the vertical one wins; (12, 0)
    // is far enough out to reach the horizontal one.
    const Case cases[] = {
        {{-ox, 0}, HorizontalAnchor::Left, {}},   {{ox, 0}, HorizontalAnchor::Right, {}},
        {{0, -oy}, {}, VerticalAnchor::Top},      {{0, oy}, {}, VerticalAnchor::Bottom},
        {{0, 0}, {}, VerticalAnchor::Center},     {{12, 0}, HorizontalAnchor::Center, {}},
        {{0, 12}, {}, VerticalAnchor::Center},    {{4, 4}, {}, VerticalAnchor::Center},
    };
    for (const Case& c : cases) {
        const auto target = FAnchorPicker::hit(targets, c.offset);
        ASSERT_TRUE(target.has_value()) << c.offset.x() << "," << c.offset.y();
        EXPECT_EQ(target->h, c.h);
        EXPECT_EQ(target->v, c.v);
    }
    EXPECT_FALSE(FAnchorPicker::hit(targets, {20, 20}).has_value());

    TestWindow window;
    auto* picker = window.add(new FAnchorPicker(HorizontalAnchor::Right, VerticalAnchor::Bottom, 60, 40, 14));
    EXPECT_EQ(picker->size(), QSize(150, 100));
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(75, 50)); // the exact middle
    EXPECT_EQ(picker->vertical(), VerticalAnchor::Center);
    EXPECT_EQ(picker->horizontal(), HorizontalAnchor::Right);
    // x = 75 - 43 = 32 is the middle of the left bar; the vertical anchor set by the click before
    // has to stay.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(int(75 - ox), 50));
    EXPECT_EQ(picker->horizontal(), HorizontalAnchor::Left);
    EXPECT_EQ(picker->vertical(), VerticalAnchor::Center);

    // A large box grows the frame instead of cutting the outer bars off.
    FAnchorPicker large(HorizontalAnchor::Left, VerticalAnchor::Top, 160, 90, 20);
    // 160 + 2 * 26 = 212, wider than the 150 px frame of the smaller box.
    EXPECT_GE(large.width(), 160 + 2 * (6 + 20));
}

TEST(CurveAndAnchor, Screenshots)
{
    for (const bool dark : {true, false}) {
        // Declared before the window and so destroyed after it: the widgets live wholly in one
        // appearance, and dark returns once they are gone.
        AppearanceScope appearance(dark);
        TestWindow window(260);
        auto* glyphs = new QWidget;
        auto* glyphRow = new QHBoxLayout(glyphs);
        glyphRow->addWidget(new EasingGlyph([](double t) { return t; }, Theme::primaryText()));
        glyphRow->addWidget(new EasingGlyph([](double t) { return t * t * (3 - 2 * t); }, Theme::primaryText()));
        glyphRow->addWidget(new EasingGlyph(spring, Theme::accent()));
        glyphRow->addStretch(1);
        window.add(glyphs);
        saveControlShot(glyphs, QStringLiteral("easing-glyphs"));
        auto* editor = window.add(new FBezierEditor({0.42, 0, 0.58, 1}));
        saveControlShot(editor, QStringLiteral("bezier-editor"));
        // The y values of -0.4 and 1.4 put both handles outside 0..1, which the shot before does
        // not show.
        editor->setCurve({0.3, -0.4, 0.6, 1.4});
        saveControlShot(editor, QStringLiteral("bezier-editor-overshoot"));
        auto* picker = window.add(new FAnchorPicker(HorizontalAnchor::Left, VerticalAnchor::Center, 60, 36, 14));
        saveControlShot(picker, QStringLiteral("anchor-picker"));
    }
}

} // namespace
} // namespace ostrel
