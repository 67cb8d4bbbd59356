/*
 * Runs steps and one-shot actions on Qt timers and reads a monotonic time. Each task owns its
 * timer, and the timer's callback reaches the task only through a weak pointer. The returned
 * TaskPtr therefore decides how long the timer lives: dropping the last one ends the task as
 * cancel() would.
 */
#include "canvas/TaskClock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace ostrel {
namespace {

class TimerTask : public TaskHandle {
public:
    void cancel() override
    {
        cancelled_ = true;
        timer_.stop();
    }
    bool isCancelled() const override { return cancelled_; }
    bool isFinished() const override { return finished_; }

    QTimer timer_;
    bool cancelled_ = false;
    bool finished_ = false;
};

} // namespace

double SteadyTaskClock::now() const
{
    static QElapsedTimer origin = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return static_cast<double>(origin.nsecsElapsed()) / 1e9;
}

TaskPtr SteadyTaskClock::repeat(int intervalMs, std::function<bool()> step)
{
    auto task = std::make_shared<TimerTask>();
    // The first step runs before the caller has the handle; if it returns false, the task comes
    // back finished and its timer never starts.
    if (!step()) {
        task->finished_ = true;
        return task;
    }
    task->timer_.setTimerType(Qt::PreciseTimer);
    task->timer_.setInterval(intervalMs);
    // The timer lives in the task; a weak pointer keeps a step from keeping
    // its own task alive.
    std::weak_ptr<TimerTask> weak = task;
    QObject::connect(&task->timer_, &QTimer::timeout, [weak, step = std::move(step)] {
        auto task = weak.lock();
        if (!task || task->cancelled_)
            return;
        // A step may cancel its own task; the second check keeps such a task from also counting as
        // finished.
        if (!step() && !task->cancelled_) {
            task->finished_ = true;
            task->timer_.stop();
        }
    });
    task->timer_.start();
    return task;
}

TaskPtr SteadyTaskClock::after(int delayMs, std::function<void()> action)
{
    auto task = std::make_shared<TimerTask>();
    task->timer_.setSingleShot(true);
    task->timer_.setInterval(delayMs);
    std::weak_ptr<TimerTask> weak = task;
    QObject::connect(&task->timer_, &QTimer::timeout, [weak, action = std::move(action)] {
        auto task = weak.lock();
        if (!task || task->cancelled_)
            return;
        // Set before the action, so an action that looks at its own task sees it finished.
        task->finished_ = true;
        action();
    });
    task->timer_.start();
    return task;
}

} // namespace ostrel
