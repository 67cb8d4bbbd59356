/*
 * Checks that overlapping run calls for one path share a single render and its outcome, and that a
 * path whose file exists is not rendered. Promises hold the first render open while a second call
 * arrives; a plain counter serves the single-threaded cases.
 */
#include "editor/SharedRenders.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace ostrel {
namespace {

using namespace std::chrono_literals;

// The first caller renders until released; a second caller arrives meanwhile.
struct Overlap {
    SharedRenders renders;
    // Atomic because work passed from either thread may increment it.
    std::atomic<int> runs {0};
    // A promise can be set only once, so each pass of the loop needs a fresh Overlap.
    std::promise<void> started;
    std::promise<void> release;
};

TEST(SharedRenders, ConcurrentRequestsShareOneRenderAndItsOutcome)
{
    test::TempDir dir;
    for (bool fails : {false, true}) {
        const QString path = dir.file(fails ? "failing.m4a" : "good.m4a");
        Overlap overlap;
        auto work = [&] {
            ++overlap.runs;
            overlap.started.set_value();
            overlap.release.get_future().wait();
            if (fails)
                throw std::runtime_error("render failed");
            dir.write(fails ? "failing.m4a" : "good.m4a", "done");
        };
        auto first = std::async(std::launch::async, [&] { overlap.renders.run(path, work); });
        // Once this returns, the first work is running, so the second call is sure to come later.
        overlap.started.get_future().wait();
        auto second = std::async(std::launch::async, [&] { overlap.renders.run(path, [&] { ++overlap.runs; }); });
        EXPECT_EQ(second.wait_for(200ms), std::future_status::timeout); // waits for the first render
        overlap.release.set_value();
        if (fails) {
            EXPECT_THROW(first.get(), std::runtime_error);
            EXPECT_THROW(second.get(), std::runtime_error);
        } else {
            first.get();
            second.get();
        }
        EXPECT_EQ(overlap.runs.load(), 1);
    }
}

TEST(SharedRenders, ExistingFilesAreNotRenderedAndFailuresAreRetried)
{
    test::TempDir dir;
    SharedRenders renders;
    int runs = 0;
    renders.run(dir.write("done.m4a", "x"), [&] { ++runs; });
    EXPECT_EQ(runs, 0);

    const QString path = dir.file("retry.m4a");
    EXPECT_THROW(renders.run(path, [&] { ++runs; throw std::runtime_error("once"); }), std::runtime_error);
    // Two runs in total show that the earlier exception is not remembered for the path.
    renders.run(path, [&] { ++runs; });
    EXPECT_EQ(runs, 2);
}

} // namespace
} // namespace ostrel
