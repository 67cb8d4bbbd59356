/*
 * Checks the arithmetic of cropping a video: which part of a crop a point hits, how drags, typed
 * sizes and ratios change it, and how it converts to canvas positions and edge fractions. A
 * CropGeometry holds the video size, the bounds and the chosen ratio, while the crop itself is
 * passed in and a new one returned. The ratio therefore has to be set before a call that should
 * obey it, and it stays in force for later calls on the same object.
 */
#include "chrome/CropGeometry.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

const QSizeF hd(1920, 1080);

// The results are compared almost exactly, so fractions such as 656.25 must survive: rounding
// belongs to the field texts, not to the crop.
void expectRect(const QRectF& actual, const QRectF& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

TEST(CropGeometryTest, ZonesAroundACrop)
{
    const QRectF crop(100, 100, 400, 300);
    struct Case {
        QPointF point;
        std::optional<CropZone> expected;
    };
    // At a scale of 0.5 an edge reaches less than 32 video pixels: 531.9 is 31.9 beyond the right
    // edge and hits it, while 532 hits nothing. At the left, exactly 32 away, the answer is a
    // move. Being near one edge's line is not enough: at y 450 the point is 50 below the crop.
    const std::vector<Case> cases = {
        {{110, 105}, CropZone{-1, -1, false}}, {{300, 90}, CropZone{0, -1, false}},
        {{300, 250}, CropZone{0, 0, true}},    {{90, 420}, CropZone{-1, 1, false}},
        {{90, 450}, std::nullopt},             {{531.9, 250}, CropZone{1, 0, false}},
        {{532, 250}, std::nullopt},            {{68, 250}, CropZone{0, 0, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        EXPECT_EQ(CropGeometry::zone(c.point, crop, 0.5), c.expected);
    }
    // A crop narrower than two grips: the left edge wins.
    EXPECT_EQ(CropGeometry::zone({130, 250}, QRectF(100, 100, 50, 300), 0.5), (CropZone{-1, 0, false}));
}

TEST(CropGeometryTest, DragsResizeFromTheOppositeSide)
{
    struct Case {
        const char* name;
        std::optional<double> aspect;
        QRectF start;
        CropZone zone;
        QPointF translation;
        QRectF expected;
    };
    // The side opposite the dragged one is the anchor. Top left dragged by 350 and 250 would leave
    // 50 by 50, so the minimum of 100 holds and the corner stops at 400, 300. With a ratio, a
    // single edge grows the other axis about its centre: 500 high around y 300 starts at 50. A
    // corner that outgrows the video keeps its size and is shifted, here from y 100 up to 80.
    const std::vector<Case> cases = {
        {"top-left past the minimum", std::nullopt, {100, 100, 400, 300}, {-1, -1}, {350, 250}, {400, 300, 100, 100}},
        {"right edge inside out", std::nullopt, {100, 100, 400, 300}, {1, 0}, {-500, 0}, {100, 100, 100, 300}},
        {"ratio right edge", 1.0, {100, 100, 400, 400}, {1, 0}, {100, 0}, {100, 50, 500, 500}},
        {"ratio bottom edge", 1.0, {100, 100, 400, 400}, {0, 1}, {0, 100}, {50, 100, 500, 500}},
        {"ratio top edge", 1.0, {100, 100, 400, 400}, {0, -1}, {0, -50}, {75, 50, 450, 450}},
        {"ratio top-left corner", 1.0, {100, 100, 400, 400}, {-1, -1}, {-50, -50}, {50, 50, 450, 450}},
        {"ratio corner pushed back", 1.0, {100, 100, 400, 400}, {1, 1}, {600, 600}, {100, 80, 1000, 1000}},
        {"move pinned to the edge", std::nullopt, {100, 100, 400, 300}, {0, 0, true}, {5000, -5000},
         {1520, 0, 400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CropGeometry geometry(hd, {});
        geometry.setAspect(c.aspect);
        // The translation counts from the crop as it was when the drag began, not from the last
        // step.
        expectRect(geometry.dragged({c.zone, c.start}, c.translation), c.expected);
    }
}

TEST(CropGeometryTest, ClampKeepsBoundsMinimumAndRatio)
{
    CropGeometry free(hd, {});
    // The minimum and the bounds are applied together: 50 wide becomes 100, and 2000 high becomes
    // 1080.
    expectRect(free.clampRect({-50, -20, 50, 2000}), {0, 0, 100, 1080});
    CropGeometry wide(hd, {});
    wide.setAspect(16.0 / 9.0);
    expectRect(wide.clampRect({100, 100, 1000, 1000}), {100, 100, 1000, 562.5});
    CropGeometry tall(hd, {});
    tall.setAspect(9.0 / 16.0);
    // Under this ratio the height is held at 100 and the width follows as 56.25, below the minimum
    // that a free crop keeps.
    expectRect(tall.clampRect({10, 10, 50, 50}), {10, 10, 56.25, 100});
    CropGeometry device(hd, CropGeometry::boundsFor(hd, true));
    // The device bounds leave out 4 pixels on every side, so 1920 by 1080 becomes 1912 by 1072.
    expectRect(device.bounds(), {4, 4, 1912, 1072});
    expectRect(device.clampRect({0, 0, 1920, 1080}), {4, 4, 1912, 1072});
    // A zero-width bounds stands for the whole video.
    expectRect(CropGeometry(hd, QRectF(0, 0, 0, 0)).bounds(), {0, 0, 1920, 1080});
}

TEST(CropGeometryTest, TypedSizesPositionsAndRatios)
{
    CropGeometry g(hd, {});
    QRectF crop = g.clampRect({0, 0, 1920, 1080});
    EXPECT_EQ(g.fieldTexts(crop), (CropGeometry::FieldTexts{"1920", "1080", "0", "0"}));
    EXPECT_EQ(g.aspectLabel(), "Free");

    // The full width would need more height than there is, so the height stays: 1080 × 0.5625 =
    // 607.5, centred at (1920 - 607.5) / 2 = 656.25.
    crop = g.applyAspect(crop, 0.5625);
    expectRect(crop, {656.25, 0, 607.5, 1080});
    EXPECT_EQ(g.fieldTexts(crop), (CropGeometry::FieldTexts{"608", "1080", "656", "0"}));
    EXPECT_EQ(g.aspectLabel(), "9:16");
    // Dropping the ratio leaves the crop as it is and changes just the label and later calls.
    crop = g.applyAspect(crop, std::nullopt);
    expectRect(crop, {656.25, 0, 607.5, 1080});
    EXPECT_EQ(g.aspectLabel(), "Free");

    CropGeometry locked(hd, {});
    // Called for its effect on the stored ratio, so the returned crop is not used. A width of 800
    // then brings a height of 450.
    locked.applyAspect({0, 0, 1920, 1080}, 16.0 / 9.0);
    expectRect(locked.withSize({0, 0, 1920, 1080}, 800.0, std::nullopt), {0, 0, 800, 450});

    // This object is free again, so the height stays at 600 while the typed 50 is raised to the
    // minimum. An absent value leaves that field alone.
    expectRect(g.withSize({0, 0, 800, 600}, 50.0, std::nullopt), {0, 0, 100, 600});
    expectRect(g.withPosition({0, 0, 800, 600}, 5000.0, std::nullopt), {1120, 0, 800, 600});

    locked.setAspect(1.2345);
    EXPECT_EQ(locked.aspectLabel(), "Custom");
}

TEST(CropGeometryTest, FieldTextParsing)
{
    struct Case {
        QString text;
        std::optional<double> expected;
    };
    // Surrounding blanks are ignored, but the rest must be one finite number: trailing letters, a
    // decimal comma and an overflow such as 1e999 give nothing. Negative values pass, as limits
    // are applied to the crop and not while parsing.
    const std::vector<Case> cases = {
        {" 640 ", 640.0},   {"\t12.5", 12.5},      {"-3", -3.0},         {"1e3", 1000.0},
        {"0x10", 16.0},     {"abc", std::nullopt}, {"", std::nullopt},   {"inf", std::nullopt},
        {"nan", std::nullopt}, {"1e999", std::nullopt}, {"12px", std::nullopt}, {"1,5", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CropGeometry::parseField(c.text), c.expected) << c.text.toStdString();
}

TEST(CropGeometryTest, FittingAndConversions)
{
    // The width is the tighter limit: 772 / 1920 gives a height of 434.25, and the remaining 45.75
    // is split above and below.
    expectRect(CropGeometry::fittedRect(hd, {772, 480}), {0, 22.875, 772, 434.25});
    CropGeometry g(hd, {});
    const QSizeF canvas(772, 480);
    EXPECT_DOUBLE_EQ(g.scale(canvas), 772.0 / 1920);
    const QPointF back = g.toVideo(g.displayRect({960, 540, 10, 10}, canvas).topLeft(), canvas);
    EXPECT_NEAR(back.x(), 960, 1e-9);
    EXPECT_NEAR(back.y(), 540, 1e-9);

    const QSizeF phone(1170, 2532);
    const QRectF bounds = CropGeometry::boundsFor(phone, true);
    const auto f = CropGeometry::fractionsFromRect(phone, bounds);
    EXPECT_DOUBLE_EQ(f.left, 4.0 / 1170);
    EXPECT_DOUBLE_EQ(f.top, 4.0 / 2532);
    // The right and bottom fractions come out of subtractions, so they get a small tolerance where
    // left and top are compared more tightly.
    EXPECT_NEAR(f.right, 4.0 / 1170, 1e-12);
    EXPECT_NEAR(f.bottom, 4.0 / 2532, 1e-12);
    // Fractions adding up to the whole side give a 1-pixel side.
    EXPECT_DOUBLE_EQ(CropGeometry::rectFromFractions(hd, 0.6, 0, 0.5, 0).width(), 1);
    // A crop starting left of the video gives 0, not a negative fraction.
    EXPECT_DOUBLE_EQ(CropGeometry::fractionsFromRect(hd, {-5, 0, 1930, 1080}).left, 0);
}

} // namespace
} // namespace ostrel
