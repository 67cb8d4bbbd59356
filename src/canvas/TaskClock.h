#pragma once
// The clock and timers behind the editor tab's stepped tasks (holds, dwells,
// the camera glide, parking): a monotonic time in seconds, repeating steps
// and one-shot actions on the main thread. Tests drive a clock of their own,
// so nothing in the tab waits on real time.
//
// Main thread only.

#include <functional>
#include <memory>

namespace ostrel {

// A running task. Cancelling is cooperative: a cancelled task runs no further
// step and no completion.
class TaskHandle {
public:
    virtual ~TaskHandle() = default;
    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;
    // The step returned false, or the one-shot action ran.
    virtual bool isFinished() const = 0;
    bool isRunning() const { return !isCancelled() && !isFinished(); }
};

using TaskPtr = std::shared_ptr<TaskHandle>;

class TaskClock {
public:
    virtual ~TaskClock() = default;
    virtual double now() const = 0;
    // Runs `step` at once and then every `intervalMs` while it returns true.
    virtual TaskPtr repeat(int intervalMs, std::function<bool()> step) = 0;
    // Runs `action` once after `delayMs` (0: on the next turn of the loop).
    virtual TaskPtr after(int delayMs, std::function<void()> action) = 0;
};

// Cancels a task if there is one; the pointer is cleared.
inline void cancelTask(TaskPtr& task)
{
    if (task)
        task->cancel();
    task.reset();
}

// The application's clock: steady time and Qt timers on the main thread.
class SteadyTaskClock : public TaskClock {
public:
    double now() const override;
    TaskPtr repeat(int intervalMs, std::function<bool()> step) override;
    TaskPtr after(int delayMs, std::function<void()> action) override;
};

} // namespace ostrel
