/*
 * Runs a PulseAudio context on its own mainloop thread and turns the library's asynchronous calls
 * into blocking ones. A query takes the lock, starts an operation whose callback fills a struct on
 * the caller's stack, and sleeps in waitFor() until a callback signals. State changes arrive in
 * onContextState(), which wakes sleepers and, once open() has succeeded, starts a timer that
 * replaces a failed context. The mainloop stays the same for the connection's whole life while the
 * context may be swapped, so context_ is read under the lock.
 */
#include "platform/pulse/PulseConnection.h"

#include <pulse/pulseaudio.h>

namespace ostrel {
namespace {

QString proplistText(const pa_proplist* properties, const char* key)
{
    // A missing property list or key gives a null value, which becomes an empty string.
    const char* value = properties ? pa_proplist_gets(properties, key) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

PulseSourceInfo sourceInfo(const pa_source_info& info)
{
    PulseSourceInfo result;
    result.name = QString::fromUtf8(info.name);
    result.description = QString::fromUtf8(info.description ? info.description : info.name);
    // A monitor source carries the index of the sink it listens to; a source that monitors no sink
    // has PA_INVALID_INDEX here.
    result.isMonitor = info.monitor_of_sink != PA_INVALID_INDEX;
    result.sampleRate = int(info.sample_spec.rate);
    result.channels = int(info.sample_spec.channels);
    result.busPath = proplistText(info.proplist, "device.bus_path");
    result.sysfsPath = proplistText(info.proplist, "sysfs.path");
    return result;
}

struct ServerNames {
    const PulseConnection* connection;
    QString defaultSink;
    QString defaultSource;
};

struct SourceQuery {
    const PulseConnection* connection;
    std::vector<PulseSourceInfo> sources;
};

} // namespace

PulseLock::PulseLock(const PulseConnection& connection)
    : mainloop_(connection.mainloop())
{
    pa_threaded_mainloop_lock(mainloop_);
}

PulseLock::~PulseLock()
{
    pa_threaded_mainloop_unlock(mainloop_);
}

// Blocks until the server accepts or refuses. On the failure paths the half-built connection is
// destroyed on return, so the destructor has to cope with members that are still null.
std::shared_ptr<PulseConnection> PulseConnection::open(const QString& clientName, QString* error)
{
    std::shared_ptr<PulseConnection> connection(new PulseConnection);
    connection->clientName_ = clientName.toUtf8();
    connection->mainloop_ = pa_threaded_mainloop_new();
    if (!connection->mainloop_) {
        if (error)
            *error = QStringLiteral("Could not start the audio connection.");
        return nullptr;
    }
    if (pa_threaded_mainloop_start(connection->mainloop_) < 0) {
        if (error)
            *error = QStringLiteral("Could not start the audio connection.");
        return nullptr;
    }
    // Declared after the connection, so it is destroyed first: the lock is released before the
    // destructor stops the mainloop, which must not happen while the lock is held.
    PulseLock lock(*connection);
    if (connection->connectContext()) {
        // Wakes can come from intermediate states such as authorizing, so the state is read again
        // after each one.
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(connection->context_);
            if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state))
                break;
            connection->wait();
        }
    }
    if (pa_context_get_state(connection->context_) != PA_CONTEXT_READY) {
        if (error)
            *error = QStringLiteral("The audio server is not available: %1")
                         .arg(QString::fromUtf8(pa_strerror(pa_context_errno(connection->context_))));
        return nullptr;
    }
    connection->subscribe();
    // Set only now, so a failed first attempt is reported to the caller and starts no reconnect
    // timer.
    connection->followsServer_ = true;
    return connection;
}

bool PulseConnection::connectContext()
{
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop_);
    context_ = pa_context_new(api, clientName_.constData());
    pa_context_set_state_callback(context_, &PulseConnection::onContextState, this);
    return pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
}

// A subscription belongs to one context, so this runs again after each reconnection.
void PulseConnection::subscribe()
{
    pa_context_set_subscribe_callback(
        context_,
        [](pa_context* c, pa_subscription_event_type_t type, uint32_t index, void* self) {
            onSubscription(c, int(type), index, self);
        },
        this);
    const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SINK
                                             | PA_SUBSCRIPTION_MASK_SERVER);
    // The request is not waited for; dropping this reference does not cancel it.
    if (pa_operation* op = pa_context_subscribe(context_, mask, nullptr, nullptr))
        pa_operation_unref(op);
}

// The mutex stays held during open(), so two threads asking at once end up with one connection. If
// a replacement cannot be opened, the old weak reference stays and is handed out again should that
// connection recover.
std::shared_ptr<PulseConnection> PulseConnection::shared(QString* error)
{
    static std::mutex mutex;
    static std::weak_ptr<PulseConnection> current; // guarded by mutex
    std::lock_guard guard(mutex);
    if (std::shared_ptr<PulseConnection> existing = current.lock(); existing && existing->isConnected())
        return existing;
    std::shared_ptr<PulseConnection> connection = open(QStringLiteral("Ostrel"), error);
    if (connection)
        current = connection;
    return connection;
}

PulseConnection::~PulseConnection()
{
    // Stopping joins the mainloop thread, so no callback can run from here on and the rest needs
    // no lock.
    if (mainloop_)
        pa_threaded_mainloop_stop(mainloop_);
    if (reconnectTimer_)
        pa_threaded_mainloop_get_api(mainloop_)->time_free(reconnectTimer_);
    if (context_) {
        // Cleared before disconnecting, because the disconnect changes the state and would
        // otherwise call onContextState(), which could schedule a reconnect on a dying object.
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    if (mainloop_)
        pa_threaded_mainloop_free(mainloop_);
}

bool PulseConnection::isConnected() const
{
    PulseLock lock(*this);
    return pa_context_get_state(context_) == PA_CONTEXT_READY;
}

void PulseConnection::onContextState(pa_context* context, void* self)
{
    auto* connection = static_cast<PulseConnection*>(self);
    // Signalled for every change, so that waitFor() notices a dropped server and open() sees its
    // result.
    connection->signal();
    if (context != connection->context_)
        return;
    const pa_context_state_t state = pa_context_get_state(context);
    // The first connection is subscribed by open() itself. After a drop the path is: failed state,
    // timer, new context, ready, and then this branch.
    if (state == PA_CONTEXT_READY && connection->reconnecting_) {
        connection->reconnecting_ = false;
        connection->subscribe();
        if (connection->changeHandler_)
            connection->changeHandler_();
    } else if (!PA_CONTEXT_IS_GOOD(state) && connection->followsServer_) {
        connection->scheduleReconnect();
    }
}

// Half a second apart: a server that is restarting takes about that long to
// answer, and an attempt while none listens fails at once.
void PulseConnection::scheduleReconnect()
{
    // One timer at most: a failing attempt can ask for a retry both through the state callback and
    // through connectContext() returning false.
    if (reconnectTimer_)
        return;
    timeval when;
    pa_gettimeofday(&when);
    // The timer takes an absolute time: now plus 500 × 1000 microseconds.
    pa_timeval_add(&when, 500 * PA_USEC_PER_MSEC);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop_);
    reconnectTimer_ = api->time_new(api, &when, &PulseConnection::onReconnectTimer, this);
}

void PulseConnection::onReconnectTimer(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* self)
{
    auto* connection = static_cast<PulseConnection*>(self);
    api->time_free(event);
    // Must be null before connecting again, or scheduleReconnect() would take the freed timer for
    // a pending one and never retry.
    connection->reconnectTimer_ = nullptr;
    // The failed context goes; streams still made on it hold it until
    // their owners let them go.
    pa_context_set_state_callback(connection->context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(connection->context_, nullptr, nullptr);
    pa_context_unref(connection->context_);
    connection->reconnecting_ = true;
    if (!connection->connectContext())
        connection->scheduleReconnect();
}

void PulseConnection::onSubscription(pa_context*, int, unsigned, void* self)
{
    auto* connection = static_cast<PulseConnection*>(self);
    if (connection->changeHandler_)
        connection->changeHandler_();
}

// Taking the lock means the old handler is not running while it is replaced. It also means a
// handler cannot call this itself.
void PulseConnection::setChangeHandler(std::function<void()> handler)
{
    PulseLock lock(*this);
    changeHandler_ = std::move(handler);
}

void PulseConnection::wait() const
{
    pa_threaded_mainloop_wait(mainloop_);
}

// The 0 means the callback does not wait for the sleeper, which resumes once the mainloop thread
// lets go of the lock.
void PulseConnection::signal() const
{
    pa_threaded_mainloop_signal(mainloop_, 0);
}

// Sleeps until someone signals, so the stream's own state callback has to call signal().
bool PulseConnection::waitUntilReady(pa_stream* stream) const
{
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY)
            return true;
        if (!PA_STREAM_IS_GOOD(state))
            return false;
        wait();
    }
}

void PulseConnection::closeStream(pa_stream* stream) const
{
    if (!stream)
        return;
    PulseLock lock(*this);
    // Callbacks go first, so the disconnect below cannot call back into an owner that is being
    // torn down.
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

// Accepts null, which the library returns when a request could not be started; the caller's result
// then stays empty.
void PulseConnection::waitFor(pa_operation* op) const
{
    if (!op)
        return;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
        if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
            // After a drop no answer will come. Cancelling also keeps the callback from writing
            // later into the caller's stack struct.
            pa_operation_cancel(op);
            break;
        }
        wait();
    }
    pa_operation_unref(op);
}

std::vector<PulseSourceInfo> PulseConnection::sources() const
{
    SourceQuery query{this, {}};
    PulseLock lock(*this);
    if (pa_context_get_state(context_) != PA_CONTEXT_READY)
        return {};
    waitFor(pa_context_get_source_info_list(
        context_,
        [](pa_context*, const pa_source_info* info, int eol, void* data) {
            auto* query = static_cast<SourceQuery*>(data);
            // Called once per source with eol 0, then once more with a positive eol at the end or
            // a negative one on error; both of those wake the waiter.
            if (eol == 0 && info)
                query->sources.push_back(sourceInfo(*info));
            else
                query->connection->signal();
        },
        &query));
    return query.sources;
}

// Fetches the whole list on each call and compares names exactly.
std::optional<PulseSourceInfo> PulseConnection::source(const QString& name) const
{
    for (PulseSourceInfo& info : sources()) {
        if (info.name == name)
            return info;
    }
    return std::nullopt;
}

namespace {

ServerNames serverNames(const PulseConnection& connection)
{
    ServerNames names{&connection, {}, {}};
    PulseLock lock(connection);
    if (pa_context_get_state(connection.context()) != PA_CONTEXT_READY)
        return names;
    connection.waitFor(pa_context_get_server_info(
        connection.context(),
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* names = static_cast<ServerNames*>(data);
            // Null info means the request failed; the names stay empty, but the waiter is still
            // woken.
            if (info) {
                names->defaultSink = QString::fromUtf8(info->default_sink_name ? info->default_sink_name : "");
                names->defaultSource = QString::fromUtf8(info->default_source_name ? info->default_source_name : "");
            }
            names->connection->signal();
        },
        &names));
    return names;
}

} // namespace

QString PulseConnection::defaultSinkName() const
{
    return serverNames(*this).defaultSink;
}

QString PulseConnection::defaultSourceName() const
{
    return serverNames(*this).defaultSource;
}

// Makes two round trips, releasing the lock in between. If the sink disappears meanwhile, the
// second answer is an error and the result is empty.
QString PulseConnection::defaultSinkMonitor() const
{
    const QByteArray sink = defaultSinkName().toUtf8();
    if (sink.isEmpty())
        return {};
    struct Query {
        const PulseConnection* connection;
        QString monitor;
    } query{this, {}};
    PulseLock lock(*this);
    waitFor(pa_context_get_sink_info_by_name(
        context_, sink.constData(),
        [](pa_context*, const pa_sink_info* info, int eol, void* data) {
            auto* query = static_cast<Query*>(data);
            if (eol == 0 && info && info->monitor_source_name)
                query->monitor = QString::fromUtf8(info->monitor_source_name);
            else
                query->connection->signal();
        },
        &query));
    return query.monitor;
}

} // namespace ostrel
