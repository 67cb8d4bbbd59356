#pragma once

#include <pulse/context.h>
#include <pulse/thread-mainloop.h>

#include <memory>

namespace ostrel::player {

// One connection to the audio server shared by every player of the process,
// with its own threaded main loop.
// Locking: every call on the context or on a stream made on it happens with
// the loop locked (Lock), except inside pulse callbacks, which already run
// locked on the loop's thread. Callbacks wake waiters with signal().
class PulsePlaybackConnection {
public:
    // The live shared connection, connecting when there is none; null when no
    // audio server answers (then players run silently on the system clock).
    static std::shared_ptr<PulsePlaybackConnection> shared();

    ~PulsePlaybackConnection();
    PulsePlaybackConnection(const PulsePlaybackConnection&) = delete;
    PulsePlaybackConnection& operator=(const PulsePlaybackConnection&) = delete;

    pa_context* context() const { return context_; }
    pa_threaded_mainloop* loop() const { return loop_; }
    bool isReady() const;  // call with the loop locked
    void signal() const { pa_threaded_mainloop_signal(loop_, 0); }
    void wait() const { pa_threaded_mainloop_wait(loop_); }

    class Lock {
    public:
        explicit Lock(const PulsePlaybackConnection& connection) : loop_(connection.loop_)
        {
            pa_threaded_mainloop_lock(loop_);
        }
        ~Lock() { pa_threaded_mainloop_unlock(loop_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

private:
    PulsePlaybackConnection() = default;
    bool connect();

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

}  // namespace ostrel::player
