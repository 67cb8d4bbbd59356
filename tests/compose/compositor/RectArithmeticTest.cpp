// The rectangle sums the compositor splits its target with, checked pixel by
// pixel on a small grid.

#include "compose/compositor/RectArithmetic.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace ostrel {
namespace {

using Pixels = std::multiset<std::pair<int, int>>;

Pixels pixelsOf(const std::vector<QRect>& rects)
{
    Pixels pixels;
    for (const QRect& rect : rects)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                pixels.insert({x, y});
    return pixels;
}

TEST(RectArithmetic, SubtractedCoversEachPixelLeftExactlyOnce)
{
    const QRect outer(0, 0, 12, 10);
    const struct {
        const char* name;
        std::vector<QRect> holes;
    } cases[] = {
        {"inside", {QRect(3, 2, 4, 4)}},
        {"over an edge", {QRect(-2, 4, 6, 20)}},
        {"apart", {QRect(20, 20, 3, 3)}},
        {"overlapping holes", {QRect(1, 1, 5, 5), QRect(4, 3, 5, 5)}},
        {"the whole", {QRect(-1, -1, 20, 20)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pixels expected;
        for (const auto& pixel : pixelsOf({outer})) {
            bool holed = false;
            for (const QRect& hole : c.holes)
                holed = holed || hole.contains(pixel.first, pixel.second);
            if (!holed)
                expected.insert(pixel);
        }
        EXPECT_EQ(pixelsOf(subtracted({outer}, c.holes)), expected); // a multiset: no pixel twice
    }
}

TEST(RectArithmetic, MergingJoinsChainsUntilNoneOverlap)
{
    // a overlaps b only through c, which comes last; d stays apart.
    std::vector<QRect> rects{QRect(0, 0, 4, 4), QRect(6, 0, 4, 4), QRect(20, 20, 2, 2), QRect(3, 1, 4, 2)};
    mergeOverlapping(rects);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], QRect(0, 0, 10, 4));
    EXPECT_EQ(rects[1], QRect(20, 20, 2, 2));
}

} // namespace
} // namespace ostrel
