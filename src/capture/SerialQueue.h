#pragma once
// A thread of our own that runs posted tasks one after another, in order
// (the writers' and capture devices' serial queues).
// post() is thread-safe and never blocks on the work. The destructor drops
// the tasks that have not started, waits for the running one and ends the
// thread, so tasks that capture their owner's fields never outlive them:
// declare the queue after those fields.

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ostrel {

class SerialQueue {
public:
    explicit SerialQueue(const QString& name);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(std::function<void()> task);
    // Tasks posted and not yet finished.
    std::size_t pending() const;
    // Blocks until every task posted before this call has run (tests, teardown).
    void drain();
    bool isCurrentThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void run(const QString& name);

    mutable std::mutex mutex_; // guards tasks_, busy_, stopping_
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace ostrel
