#pragma once
// A clock the test moves by hand: steps and one-shot actions run when
// advance() passes their time, in time order.

#include "canvas/TaskClock.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace ostrel::test {

class FakeTaskClock : public TaskClock {
public:
    double now() const override { return now_; }

    TaskPtr repeat(int intervalMs, std::function<bool()> step) override
    {
        auto task = std::make_shared<Task>();
        if (!step()) {
            task->finished = true;
            return task;
        }
        task->interval = intervalMs / 1000.0;
        task->due = now_ + task->interval;
        task->step = std::move(step);
        tasks_.push_back(task);
        return task;
    }

    TaskPtr after(int delayMs, std::function<void()> action) override
    {
        auto task = std::make_shared<Task>();
        task->due = now_ + delayMs / 1000.0;
        task->step = [action = std::move(action)] {
            action();
            return false;
        };
        tasks_.push_back(task);
        return task;
    }

    // Moves the time forward by `seconds`, running everything that falls due.
    void advance(double seconds)
    {
        const double target = now_ + seconds;
        for (;;) {
            std::shared_ptr<Task> next;
            for (const auto& weak : tasks_) {
                auto task = weak.lock();
                if (!task || !task->isRunning() || task->due > target + 1e-12)
                    continue;
                if (!next || task->due < next->due)
                    next = task;
            }
            if (!next)
                break;
            now_ = std::max(now_, next->due);
            const bool again = next->step();
            if (next->isCancelled())
                continue;
            if (again)
                next->due += next->interval;
            else
                next->finished = true;
        }
        now_ = target;
        std::erase_if(tasks_, [](const std::weak_ptr<Task>& weak) {
            auto task = weak.lock();
            return !task || !task->isRunning();
        });
    }

    // Runs what is due now (queued completions).
    void flush() { advance(0); }

private:
    struct Task : TaskHandle {
        void cancel() override { cancelled = true; }
        bool isCancelled() const override { return cancelled; }
        bool isFinished() const override { return finished; }
        double due = 0;
        double interval = 0;
        std::function<bool()> step;
        bool cancelled = false;
        bool finished = false;
    };
    // Held weakly, as the real clock's timers die with their tasks; one-shot
    // completions queued by the fake player are kept alive by it.
    std::vector<std::weak_ptr<Task>> tasks_;
    double now_ = 100;
};

} // namespace ostrel::test
