/*
 * Checks the pure rectangle arithmetic behind selecting part of a screen: drawing, gripping,
 * resizing, typed values, restoring, and placing a panel, a label and a hover readout. Most tests
 * walk a table of cases, call one function per row and compare the result with rectangles worked
 * out by hand. Nothing is carried from one test to the next, and most calls share one 1920 by 1080
 * screen, so the expected numbers depend on that size. Many cases push past an edge to show which
 * side gives way.
 */
#include "captureflow/SelectionGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace ostrel::selection {
namespace {

const QSizeF screen(1920, 1080);

// The slack of 0.01 lets the tables hold rounded values, such as 533.33 for 300 × 16 / 9. The
// label names the failing row, since the reported line is the same for them all.
void expectRect(const QRectF& actual, const QRectF& expected, const char* what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 0.01) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 0.01) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 0.01) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 0.01) << what;
}

TEST(SelectionGeometry, DrawingWithAndWithoutALock)
{
    struct Case {
        const char* what;
        QPointF from;
        QPointF to;
        std::optional<double> ratio;
        QRectF expected;
    };
    // With a lock, the axis that asks for the larger box wins: 300 across needs 168.75 down, more
    // than the 50 dragged, while 300 down needs 533.33 across. The room left from the starting
    // point then caps the size: from x 1800 there are 120 points to the right edge, so the height
    // shrinks to 67.5 as well.
    const std::vector<Case> cases = {
        {"wide drag, 16:9", {0, 0}, {300, 50}, 16.0 / 9.0, {0, 0, 300, 168.75}},
        {"tall drag, 16:9", {0, 0}, {100, 300}, 16.0 / 9.0, {0, 0, 533.33, 300}},
        {"up and left, free", {100, 50}, {0, 0}, std::nullopt, {0, 0, 100, 50}},
        // Fault: a locked drag near the edge must stay on the screen.
        {"locked drag past the right edge", {1800, 100}, {1900, 1000}, 16.0 / 9.0, {1800, 100, 120, 67.5}},
        {"locked drag past the bottom", {100, 1000}, {1000, 1010}, 1.0, {100, 1000, 80, 80}},
    };
    for (const Case& c : cases) {
        const QRectF r = rectFrom(c.from, c.to, c.ratio, screen);
        expectRect(r, c.expected, c.what);
        EXPECT_TRUE(QRectF(QPointF(0, 0), screen).contains(r)) << c.what;
    }
}

TEST(SelectionGeometry, Grips)
{
    const QRectF r(100, 100, 200, 100);
    struct Case {
        QPointF point;
        std::optional<Grip> expected;
    };
    // The rectangle spans x 100 to 300 and y 100 to 200. A point 10 outside an edge still grips it
    // and one 20 outside does not. The first two numbers give the side, -1 for left or top and 1
    // for right or bottom; the flag is set for a hit in the middle.
    const std::vector<Case> cases = {
        {{80, 150}, std::nullopt},
        {{90, 150}, Grip{-1, 0, false}},
        {{90, 90}, Grip{-1, -1, false}},
        {{310, 210}, Grip{1, 1, false}},
        {{200, 150}, Grip{0, 0, true}},
        {{200, 92}, Grip{0, -1, false}},
        {{90, 300}, std::nullopt},  // level with no edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(gripAt(c.point, r), c.expected) << c.point.x() << "," << c.point.y();
}

TEST(SelectionGeometry, Resizing)
{
    struct Case {
        const char* what;
        Grip grip;
        QPointF point;
        QRectF start;
        std::optional<double> ratio;
        QRectF expected;
    };
    // The edge opposite the grip stays put, so a left edge dragged beyond the right one at 300
    // stops at the 24 point minimum, giving x 276. Under a lock a single edge grows the other axis
    // about its centre: 300 high makes 300 wide around x 500, hence 350. Where the screen caps the
    // size, the rectangle may also shift: 1080 high fits only from y 0.
    const std::vector<Case> cases = {
        {"left edge past the right edge", {-1, 0}, {500, 150}, {100, 100, 200, 100}, std::nullopt, {276, 100, 24, 100}},
        {"1:1 top edge up by 100", {0, -1}, {500, 300}, {400, 400, 200, 200}, 1.0, {350, 300, 300, 300}},
        {"bottom-right corner", {1, 1}, {700, 500}, {100, 100, 200, 100}, std::nullopt, {100, 100, 600, 400}},
        // Fault: with a lock, a corner dragged far never leaves the screen.
        {"locked corner beyond the screen", {1, 1}, {5000, 5000}, {100, 100, 200, 200}, 1.0, {100, 0, 1080, 1080}},
        {"locked right edge beyond the screen", {1, 0}, {4000, 500}, {0, 400, 320, 180}, 16.0 / 9.0, {0, 0, 1920, 1080}},
    };
    for (const Case& c : cases) {
        const QRectF r = resize(c.grip, c.point, c.start, c.ratio, screen);
        expectRect(r, c.expected, c.what);
        EXPECT_TRUE(QRectF(QPointF(0, 0), screen).contains(r)) << c.what;
        // The ratio is checked on its own because a result can be inside the screen and still have
        // lost its shape by having one side cut.
        if (c.ratio) {
            EXPECT_NEAR(r.width() / r.height(), *c.ratio, 0.001) << c.what;
        }
    }
}

TEST(SelectionGeometry, TypedValuesAndDefaults)
{
    // The default is half the screen's width at 16:9, centred: 720 by 405 leaves 360 at the left
    // and 247.5 above. On a 3008 wide screen half would be 1504, and the width stops at 800.
    expectRect(defaultRect({1440, 900}, std::nullopt), {360, 247.5, 720, 405}, "1440 × 900");
    EXPECT_EQ(defaultRect({3008, 1692}, std::nullopt).width(), 800);

    const QRectF area(100, 100, 400, 300);
    // 100 pixels on a 2× screen: 50 points; with 16:9 the height follows as 28.125, rounded outwards.
    expectRect(setField(area, RectField::Width, 100, 2, std::nullopt, screen), {100, 100, 50, 300}, "width");
    expectRect(setField(area, RectField::Width, 100, 2, 16.0 / 9.0, screen), {100, 100, 50, 29}, "width locked");
    expectRect(setField(area, RectField::Height, 10, 1, std::nullopt, screen), {100, 100, 400, 24}, "minimum");
    // A typed position moves the rectangle without shrinking it: 1920 less the width of 400 leaves
    // 1520.
    expectRect(setField(area, RectField::X, 5000, 1, std::nullopt, screen), {1520, 100, 400, 300}, "x clamped");
    // Fault: a locked height that would make the width exceed the screen keeps the ratio.
    const QRectF locked = setField(area, RectField::Height, 1000, 1, 16.0 / 9.0, screen);
    EXPECT_LE(locked.right(), 1920);
    EXPECT_NEAR(locked.width() / locked.height(), 16.0 / 9.0, 0.01);
}

TEST(SelectionGeometry, RestoreAndAspect)
{
    expectRect(*restore({1800, 1000, 400, 300}, screen), {1520, 780, 400, 300}, "clamped into the screen");
    // A screen of 20 by 20 is smaller than the 24 point minimum side, and the answer is no
    // rectangle at all.
    EXPECT_FALSE(restore({0, 0, 100, 100}, {20, 20}));
    // The width is kept and the height changes about the centre: 225 instead of 400 moves the top
    // down by 87.5.
    expectRect(applyAspect({100, 100, 400, 400}, 16.0 / 9.0, screen), {100, 187.5, 400, 225}, "16:9");
    // Keeping the width of 1900 would need a square taller than the screen, so both sides have to
    // shrink together.
    const QRectF capped = applyAspect({0, 0, 1900, 100}, 1.0, screen);
    EXPECT_LE(capped.bottom(), 1080);
    EXPECT_NEAR(capped.width(), capped.height(), 0.01);
    expectRect(moveTo({0, 0, 200, 100}, {1800, -50}, screen), {1720, 0, 200, 100}, "move stops at the edge");
}

TEST(SelectionGeometry, PanelPlacement)
{
    const QSizeF panel(200, 100);
    struct Case {
        const char* what;
        QRectF area;
        QPointF expected;
    };
    // The sides are tried in the order right, below, above, left, then inside, with a gap of 16
    // and the panel centred along the side it takes. The lowest 130 points are kept for the bar,
    // so a panel may not reach below 950: under an area ending at 900 it would end at 1016, and it
    // goes above, at 600 - 16 - 100 = 484.
    const std::vector<Case> cases = {
        {"right of the area", {100, 100, 400, 300}, {516, 200}},
        {"below when no room at the right", {1500, 100, 400, 300}, {1600, 416}},
        {"above when no room below", {1500, 600, 400, 300}, {1600, 484}},
        {"left when no room above", {1500, 50, 400, 900}, {1284, 450}},
        // Near the area's bottom edge, but above the bar's zone.
        {"inside when nothing fits", {0, 0, 1920, 1080}, {860, 850}},
        {"inside, its bottom edge above the bar", {0, 0, 1920, 900}, {860, 784}},
    };
    for (const Case& c : cases) {
        const QPointF p = panelOrigin(panel, c.area, screen);
        EXPECT_NEAR(p.x(), c.expected.x(), 0.01) << c.what;
        EXPECT_NEAR(p.y(), c.expected.y(), 0.01) << c.what;
    }
}

// The size label above the area is kept clear as well as the area.
TEST(SelectionGeometry, PanelPlacementKeepsClearOfTheLabel)
{
    struct Case {
        const char* what;
        QSizeF panel;
        QRectF area;
        QPointF expected;
    };
    // In the first row the label's top is at 771, so the panel ends 16 above it, at 755. In the
    // second, a panel at the right would start at x 146, where the label still runs, so it goes
    // below; centring gives x 15, which is moved to 16.
    const std::vector<Case> cases = {
        {"above the label near the bottom-right corner", {200, 100}, {1600, 800, 280, 150}, {1640, 655}},
        {"below when the label reaches past a narrow area", {200, 300}, {100, 200, 30, 100}, {16, 316}},
        // The label sits at the area's left end, not under the panel: the
        // panel keeps to the area's own top edge and fits there.
        {"above a wide area, beside its label", {220, 257}, {560, 315, 1300, 450}, {1100, 42}},
    };
    for (const Case& c : cases) {
        const QRectF label = labelPill(c.area, {90, 15});
        const QPointF p = panelOrigin(c.panel, c.area, screen, label);
        EXPECT_NEAR(p.x(), c.expected.x(), 0.01) << c.what;
        EXPECT_NEAR(p.y(), c.expected.y(), 0.01) << c.what;
        // Rectangles that merely touch do not count as intersecting.
        EXPECT_FALSE(QRectF(p, c.panel).intersects(label)) << c.what;
    }
}

// The readout and button of a window are centred where the window is seen.
TEST(SelectionGeometry, HoverAnchorLiesInTheSeenPartOfTheWindow)
{
    const QSizeF block(160, 90);
    struct Case {
        const char* what;
        QRectF window;
        std::vector<QRectF> inFront;
        QRectF expected;
    };
    // The whole window is the anchor as long as a block at its middle is uncovered. Otherwise the
    // largest free strip is taken: with the middle hidden, the left one of 300 by 500 beats the
    // top one of 700 by 200.
    const std::vector<Case> cases = {
        {"nothing in front", {100, 100, 700, 500}, {{900, 100, 300, 300}}, {100, 100, 700, 500}},
        {"a corner hidden, the middle seen", {100, 100, 700, 500}, {{600, 450, 400, 400}}, {100, 100, 700, 500}},
        {"the middle hidden", {0, 0, 700, 500}, {{300, 200, 700, 500}}, {0, 0, 300, 500}},
        {"half off the screen", {-400, 100, 700, 500}, {}, {0, 100, 300, 500}},
        {"hidden whole", {100, 100, 300, 300}, {{0, 0, 600, 600}}, {100, 100, 300, 300}},
    };
    // A crowded desktop: one window hides most of this one, many small ones
    // stand in front of that.
    std::vector<QRectF> crowd{{200, 150, 800, 650}};
    // The 30 small windows lie inside the big one and hide nothing more, so the left strip of 200
    // by 800 must still be found.
    for (int i = 0; i < 30; ++i)
        crowd.push_back(QRectF(300 + (i % 6) * 100, 200 + (i / 6) * 100, 20, 20));
    std::vector<Case> all = cases;
    all.push_back({"many windows in front", {0, 0, 1000, 800}, crowd, {0, 0, 200, 800}});
    for (const Case& c : all) {
        const QRectF anchor = hoverAnchor(c.window, c.inFront, screen, block);
        expectRect(anchor, c.expected, c.what);
        const QRectF placed(anchor.center() - QPointF(block.width() / 2, block.height() / 2), block);
        // The size is tested first because one row has an empty list, on which front() must not be
        // called.
        if (c.inFront.size() == 1 && c.inFront.front().contains(c.window))
            continue;  // nowhere to go: the window is still named by its middle
        for (const QRectF& front : c.inFront)
            EXPECT_FALSE(placed.intersects(front)) << c.what;
        EXPECT_TRUE(QRectF(QPointF(0, 0), screen).contains(placed)) << c.what;
    }
}

} // namespace
} // namespace ostrel::selection
