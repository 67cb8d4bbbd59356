/*
 * Provides two clocks behind one interface: one runs on QTimer, the other moves only when
 * advance() is called. Both hand out tickets, and destroying a ticket cancels its action, so a
 * caller must keep the ticket for as long as it wants the action to run.
 */
#include "uikit/KitClock.h"

#include <QTimer>

#include <algorithm>

namespace ostrel {

namespace {

class QtKitTimer : public KitTimer {
public:
    QtKitTimer(int ms, bool repeat, std::function<void()> action) : timer_(new QTimer)
    {
        timer_->setSingleShot(!repeat);
        timer_->setInterval(ms);
        QObject::connect(timer_, &QTimer::timeout, [action = std::move(action)] { action(); });
        timer_->start();
    }
    // A ticket is often dropped from inside its own action, while the timer
    // is still delivering timeout(): the timer goes later, not now.
    ~QtKitTimer() override
    {
        timer_->stop();
        // Once disconnected, the action cannot run again while the timer awaits its deferred
        // deletion.
        QObject::disconnect(timer_, nullptr, nullptr, nullptr);
        timer_->deleteLater();
    }

private:
    QTimer* timer_;
};

class QtKitClock : public KitClock {
public:
    std::unique_ptr<KitTimer> after(int delayMs, std::function<void()> action) override
    {
        return std::make_unique<QtKitTimer>(std::max(0, delayMs), false, std::move(action));
    }
    std::unique_ptr<KitTimer> every(int intervalMs, std::function<void()> action) override
    {
        return std::make_unique<QtKitTimer>(std::max(1, intervalMs), true, std::move(action));
    }
};

} // namespace

KitClock& KitClock::system()
{
    static QtKitClock clock;
    return clock;
}

struct ManualKitClock::Entry {
    std::int64_t dueMs = 0;
    int intervalMs = 0; // 0: runs once
    std::function<void()> action;
    bool cancelled = false;
};

namespace {

class ManualTicket : public KitTimer {
public:
    // The weak reference lets a ticket outlive its clock; cancelling then does nothing.
    explicit ManualTicket(std::weak_ptr<ManualKitClock::Entry> entry) : entry_(std::move(entry)) {}
    ~ManualTicket() override
    {
        if (auto entry = entry_.lock())
            entry->cancelled = true;
    }

private:
    std::weak_ptr<ManualKitClock::Entry> entry_;
};

} // namespace

ManualKitClock::ManualKitClock() : entries_(std::make_shared<std::vector<std::shared_ptr<Entry>>>()) {}
ManualKitClock::~ManualKitClock() = default;

std::unique_ptr<KitTimer> ManualKitClock::after(int delayMs, std::function<void()> action)
{
    auto entry = std::make_shared<Entry>(Entry{nowMs_ + std::max(0, delayMs), 0, std::move(action)});
    entries_->push_back(entry);
    return std::make_unique<ManualTicket>(entry);
}

std::unique_ptr<KitTimer> ManualKitClock::every(int intervalMs, std::function<void()> action)
{
    // An interval of at least 1 keeps a repeating entry distinct from a one-shot, marked by 0, and
    // makes its due time move forward so that advance() can finish.
    const int interval = std::max(1, intervalMs);
    auto entry = std::make_shared<Entry>(Entry{nowMs_ + interval, interval, std::move(action)});
    entries_->push_back(entry);
    return std::make_unique<ManualTicket>(entry);
}

// Runs due actions one at a time in order of due time, and the earlier added first on a tie. With
// every(10) from time 0, advance(25) runs the action at 10 and 20, leaves the entry due at 30 and
// ends at 25.
void ManualKitClock::advance(int ms)
{
    const std::int64_t target = nowMs_ + std::max(0, ms);
    for (;;) {
        // Cancelled entries are swept on each pass, because the previous action may have dropped
        // tickets.
        std::erase_if(*entries_, [](const auto& entry) { return entry->cancelled; });
        auto next = std::min_element(entries_->begin(), entries_->end(),
                                     [](const auto& a, const auto& b) { return a->dueMs < b->dueMs; });
        if (next == entries_->end() || (*next)->dueMs > target)
            break;
        std::shared_ptr<Entry> entry = *next;
        // Time stands at the due moment while the action runs, so an after(5) asked for at 10 is
        // due at 15 and still runs within an advance to 25.
        nowMs_ = entry->dueMs;
        if (entry->intervalMs > 0)
            entry->dueMs += entry->intervalMs;
        else
            entry->cancelled = true;
        // The action may cancel or add tickets; it runs on a held copy.
        auto action = entry->action;
        action();
    }
    nowMs_ = target;
}

int ManualKitClock::pendingCount() const
{
    // Cancelled entries can linger in the list until the next advance(), so they are left out
    // here.
    return int(std::count_if(entries_->begin(), entries_->end(), [](const auto& e) { return !e->cancelled; }));
}

} // namespace ostrel
