#pragma once
// One connection to the audio server, run on a PulseAudio threaded mainloop.
//
// Locking rules (the mainloop lock guards the context and every stream made
// on it):
//  - Any pa_* call on context(), or on a stream made on it, happens while the
//    caller holds the lock through PulseLock. PulseAudio callbacks already run
//    on the mainloop thread with the lock held: they must not take it again.
//  - Callbacks never block: they copy what they need and hand it on (a queue,
//    a queued Qt call). They never wait for another thread that could want
//    the lock.
//  - A lock holder waits for a pending operation with wait(), which releases
//    the lock while sleeping; callbacks that finish an operation call signal().
//  - Never destroy the connection from one of its own callbacks.
//
// Ownership: shared by every stream made on it (streams keep it alive).
// Failure: open() returns nothing and a message when no server answers. A
// connection that the server drops later (the server restarted or was
// stopped) reports isConnected() false, its streams report a failure, and it
// connects again by itself, trying every half second until the server is
// back; the change handler then runs, since the server's sources may differ.
// Streams are not carried over: their owners open new ones.

#include "platform/pulse/PulseSourceInfo.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct pa_context;
struct pa_mainloop_api;
struct pa_time_event;
struct pa_threaded_mainloop;
struct pa_operation;
struct pa_stream;

namespace ostrel {

class PulseConnection;

// Holds the mainloop lock for its scope (see the rules above).
class PulseLock {
public:
    explicit PulseLock(const PulseConnection& connection);
    ~PulseLock();
    PulseLock(const PulseLock&) = delete;
    PulseLock& operator=(const PulseLock&) = delete;

private:
    pa_threaded_mainloop* mainloop_;
};

class PulseConnection {
public:
    // Connects to the default server (never spawns one). Returns nullptr and
    // sets error when no server could be reached.
    static std::shared_ptr<PulseConnection> open(const QString& clientName, QString* error);
    // The connection shared by the process's players (client "Ostrel"):
    // made on first use, kept while one of its users holds it, and made anew
    // when the last one broke. nullptr with error when no server answers.
    // Thread-safe.
    static std::shared_ptr<PulseConnection> shared(QString* error);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    bool isConnected() const;

    // Both block the calling thread until the server answered; they take the
    // lock themselves, so call them without holding it. Empty on failure.
    std::vector<PulseSourceInfo> sources() const;
    QString defaultSinkName() const;
    QString defaultSourceName() const;
    // The monitor source of the default sink: what the speakers play.
    QString defaultSinkMonitor() const;
    std::optional<PulseSourceInfo> source(const QString& name) const;

    // Called whenever a source or sink appears, changes or goes, the
    // server's defaults change, or the connection is back after a drop. Runs on the mainloop thread with the lock
    // held: post the work elsewhere (e.g. a queued Qt call) and return.
    void setChangeHandler(std::function<void()> handler);

    // For stream classes of this library (see the locking rules).
    pa_context* context() const { return context_; }
    pa_threaded_mainloop* mainloop() const { return mainloop_; }
    // Lock held: waits until the stream is ready or has failed; true when ready.
    bool waitUntilReady(pa_stream* stream) const;
    // Takes the lock: clears the stream's callbacks, disconnects and releases it.
    void closeStream(pa_stream* stream) const;
    // Lock held: waits until op is done, then releases it.
    void waitFor(pa_operation* op) const;
    void wait() const;
    void signal() const;

private:
    PulseConnection() = default;
    // Lock held: a new context for context_, connecting (false when the
    // connect call itself failed).
    bool connectContext();
    void subscribe();
    void scheduleReconnect();
    static void onContextState(pa_context* context, void* self);
    static void onSubscription(pa_context* context, int type, unsigned index, void* self);
    static void onReconnectTimer(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* self);

    QByteArray clientName_;
    pa_threaded_mainloop* mainloop_ = nullptr;
    // Guarded by the mainloop lock (the context is replaced on reconnection).
    pa_context* context_ = nullptr;
    std::function<void()> changeHandler_;
    bool followsServer_ = false;      // was connected once: reconnects after a drop
    bool reconnecting_ = false;       // context_ is a reconnection attempt
    pa_time_event* reconnectTimer_ = nullptr;
};

} // namespace ostrel
