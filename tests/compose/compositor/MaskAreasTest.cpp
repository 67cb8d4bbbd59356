// Where the masks can change a pixel, worked out on the CPU.

#include "compose/compositor/MaskAreas.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// Overlapping masks share one area that names both slots; a mask apart
// has its own.
TEST(MaskAreas, NameTheSlotsThatReachThem)
{
    Uniforms u;
    u.canvasSize = {200, 100};
    u.frameCenter = u.focus = {100, 50};
    u.frameHalfSize = {100, 50};
    u.videoSize = {200, 100};
    u.cropSize = {1, 1};
    u.maskCount = 3;
    u.maskRect[0] = {0.2f, 0.3f, 0.1f, 0.1f};
    u.maskRect[1] = {0.8f, 0.7f, 0.1f, 0.1f};
    u.maskRect[2] = {0.3f, 0.35f, 0.1f, 0.1f};
    for (int slot = 0; slot < 3; ++slot)
        u.maskParams[slot] = {0, 2, 0, 1};
    const auto areas = maskAreas(u, {200, 100});
    ASSERT_EQ(areas.size(), 2u);
    const auto& shared = areas[0].slotBits == 0b101u ? areas[0] : areas[1];
    const auto& apart = &shared == &areas[0] ? areas[1] : areas[0];
    EXPECT_EQ(shared.slotBits, 0b101u);
    EXPECT_EQ(apart.slotBits, 0b010u);
    EXPECT_TRUE(shared.bounds.contains(QRect(20, 55, 60, 25))); // both boxes (GL rows)
    EXPECT_FALSE(shared.bounds.intersects(apart.bounds));
}

} // namespace
} // namespace ostrel
