/*
 * Keeps one connection to the audio server for the whole process: shared() hands out the live one
 * or makes a new one, and connect() sleeps until the context is ready or has failed. The state
 * callback, run on the loop's thread, only wakes that wait. Just a weak reference is kept here, so
 * the connection closes when its last user lets go.
 */
#include "platform/media/player/PulsePlaybackConnection.h"

#include <mutex>

namespace ostrel::player {
namespace {

std::mutex sharedMutex;
std::weak_ptr<PulsePlaybackConnection> sharedConnection;  // guarded by sharedMutex

void onContextState(pa_context*, void* userdata)
{
    static_cast<PulsePlaybackConnection*>(userdata)->signal();
}

}  // namespace

std::shared_ptr<PulsePlaybackConnection> PulsePlaybackConnection::shared()
{
    std::lock_guard guard(sharedMutex);
    if (auto existing = sharedConnection.lock()) {
        Lock lock(*existing);
        if (existing->isReady())
            return existing;
    }
    std::shared_ptr<PulsePlaybackConnection> connection(new PulsePlaybackConnection);
    if (!connection->connect())
        return nullptr;
    sharedConnection = connection;
    return connection;
}

bool PulsePlaybackConnection::connect()
{
    loop_ = pa_threaded_mainloop_new();
    if (!loop_)
        return false;
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Ostrel");
    if (!context_)
        return false;
    pa_context_set_state_callback(context_, onContextState, this);
    if (pa_threaded_mainloop_start(loop_) < 0)
        return false;
    // Held from before the connect up to wait(), which gives the lock up while it sleeps: no state
    // change can slip in between the check and the sleep.
    Lock lock(*this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY)
            return true;
        if (!PA_CONTEXT_IS_GOOD(state))
            return false;
        wait();
    }
}

bool PulsePlaybackConnection::isReady() const
{
    return context_ && pa_context_get_state(context_) == PA_CONTEXT_READY;
}

PulsePlaybackConnection::~PulsePlaybackConnection()
{
    if (context_) {
        {
            Lock lock(*this);
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
        }
    }
    // Stopped without the lock, which the loop's thread needs to finish; the context is released
    // once that thread is gone.
    if (loop_)
        pa_threaded_mainloop_stop(loop_);
    if (context_)
        pa_context_unref(context_);
    if (loop_)
        pa_threaded_mainloop_free(loop_);
}

}  // namespace ostrel::player
