/*
 * Runs posted tasks one at a time, in posting order, on a single thread that lives as long as the
 * object. Posting appends under the mutex and wakes that thread, which releases the mutex while a
 * task runs, so tasks may post more.
 */
#include "capture/SerialQueue.h"

#include <pthread.h>

namespace ostrel {

SerialQueue::SerialQueue(const QString& name)
    : thread_([this, name] { run(name); })
{
}

// Waiting tasks are dropped, but a running one is finished first; a task must not destroy its own
// queue, since a thread cannot join itself.
SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void SerialQueue::post(std::function<void()> task)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

std::size_t SerialQueue::pending() const
{
    std::lock_guard lock(mutex_);
    // One running and two waiting give 3.
    return tasks_.size() + (busy_ ? 1 : 0);
}

void SerialQueue::drain()
{
    // A task waiting here would wait for itself, as busy_ stays true until it returns.
    if (isCurrentThread())
        return;
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return (tasks_.empty() && !busy_) || stopping_; });
}

void SerialQueue::run(const QString& name)
{
    // Thread names are limited to 15 bytes.
    pthread_setname_np(pthread_self(), name.right(15).toUtf8().constData());
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (stopping_)
            break;
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        // Set before unlocking, so drain() cannot take the emptied queue for idle.
        busy_ = true;
        lock.unlock();
        task();
        task = nullptr; // its captures die on this thread, outside the lock
        lock.lock();
        busy_ = false;
        if (tasks_.empty())
            idle_.notify_all();
    }
    idle_.notify_all();
}

} // namespace ostrel
