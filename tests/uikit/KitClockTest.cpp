/*
 * Checks one-shot and repeating timers on a clock moved by hand and on the system clock, where
 * dropping the returned ticket cancels the action.
 */
#include "uikit/KitClock.h"

#include "common/EventLoopWait.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ostrel;

TEST(KitClock, ManualClockRunsDueActionsInTimeOrder)
{
    ManualKitClock clock;
    std::vector<int> order;
    auto late = clock.after(300, [&] { order.push_back(300); });
    auto early = clock.after(100, [&] { order.push_back(100); });
    auto repeating = clock.every(150, [&] { order.push_back(150); });
    auto cancelled = clock.after(50, [&] { order.push_back(50); });
    cancelled.reset();
    clock.advance(299);
    EXPECT_EQ(order, (std::vector<int>{100, 150}));
    // At 300 ms both the one-shot and the second round of the repeating action (150 + 150) are
    // due, and the one-shot runs first.
    clock.advance(1);
    EXPECT_EQ(order, (std::vector<int>{100, 150, 300, 150}));
    repeating.reset();
    clock.advance(1000);
    EXPECT_EQ(order.size(), 4u);
    // 299 + 1 + 1000 = 1300: time moves on even with nothing left to run.
    EXPECT_EQ(clock.nowMs(), 1300);
}

TEST(KitClock, SystemTicketMayBeDroppedFromItsOwnAction)
{
    std::unique_ptr<KitTimer> ticket;
    int runs = 0;
    ticket = KitClock::system().after(0, [&] {
        ++runs;
        ticket.reset();
    });
    ASSERT_TRUE(test::waitUntil([&] { return runs == 1; }));
    int ticks = 0;
    std::unique_ptr<KitTimer> every;
    every = KitClock::system().every(1, [&] {
        if (++ticks == 3)
            every.reset();
    });
    ASSERT_TRUE(test::waitUntil([&] { return !every; }));
    // The condition never holds, so this simply gives a stray fourth tick 30 ms to show up.
    test::waitUntil([] { return false; }, 30);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(runs, 1);
}
