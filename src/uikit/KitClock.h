#pragma once
// The timers behind the kit's delays (tooltip delay and watchdog, toast
// hiding), behind one small interface so tests drive time by hand instead of
// sleeping. Main thread only.

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ostrel {

// A scheduled action; destroying the ticket cancels it.
class KitTimer {
public:
    virtual ~KitTimer() = default;
};

class KitClock {
public:
    virtual ~KitClock() = default;
    // Runs `action` once, `delayMs` from now, on the main thread.
    virtual std::unique_ptr<KitTimer> after(int delayMs, std::function<void()> action) = 0;
    // Runs `action` every `intervalMs` until the ticket is destroyed.
    virtual std::unique_ptr<KitTimer> every(int intervalMs, std::function<void()> action) = 0;

    // The real clock, driven by the Qt event loop.
    static KitClock& system();
};

// A clock that only moves when told to; for tests.
class ManualKitClock : public KitClock {
public:
    ManualKitClock();
    ~ManualKitClock() override;

    std::unique_ptr<KitTimer> after(int delayMs, std::function<void()> action) override;
    std::unique_ptr<KitTimer> every(int intervalMs, std::function<void()> action) override;

    // Moves time forward, running every action that falls due in time order.
    void advance(int ms);
    std::int64_t nowMs() const { return nowMs_; }
    int pendingCount() const;

    struct Entry;

private:
    std::int64_t nowMs_ = 0;
    std::shared_ptr<std::vector<std::shared_ptr<Entry>>> entries_;
};

} // namespace ostrel
