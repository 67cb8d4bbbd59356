/*
 * Tracks whether the compositing selection of Qt's X screen has an owner. The constructor finds
 * the selection, reads its owner once and then, if XFixes is there, subscribes to owner changes. A
 * matching event only queues a recheck, which asks the server and passes the answer to setRunning,
 * the one place that announces a change. Without XFixes the stored state moves only when
 * isRunningNow is called.
 */
#include "uikit/CompositorWatch.h"

#include "uikit/QtXcb.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace ostrel {

namespace {

// xcb hands out replies allocated with malloc, so they must go back through free, not delete.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

CompositorWatch& CompositorWatch::instance()
{
    // Lives as long as the application: windows shown until the end listen to it.
    static CompositorWatch* watch = new CompositorWatch;
    return *watch;
}

CompositorWatch::CompositorWatch()
{
    xcb_connection_t* connection = qtxcb::connection();
    if (!connection) {
        // Platforms other than X11 (offscreen, Wayland) always compose.
        running_ = QGuiApplication::platformName() != QLatin1String("xcb");
        return;
    }
    // The screen Qt opened: the one DISPLAY names.
    int screenNumber = 0;
    int displayNumber = 0;
    char* host = nullptr;
    // Zero means the display name could not be parsed, and screen 0 is used.
    if (xcb_parse_display(nullptr, &host, &displayNumber, &screenNumber) == 0)
        screenNumber = 0;
    std::free(host);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Stops at the last screen if the number is too high, so the iterator stays on a valid one.
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);

    selection_ = qtxcb::atom(connection, ("_NET_WM_CM_S" + std::to_string(screenNumber)).c_str());
    if (selection_ == XCB_ATOM_NONE) {
        running_ = false;
        return;
    }
    // Assigned directly, not through setRunning: nobody can be connected to the signal during
    // construction.
    running_ = ownerPresent();

    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present || root == XCB_WINDOW_NONE)
        return;
    // XFixes expects a client to state the version it speaks before it sends other requests.
    Reply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 5, 0), nullptr), &std::free);
    if (!version)
        return;
    // The server assigns extension event codes at run time, so the code to compare with has to be
    // computed.
    selectionNotify_ = uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    xcb_xfixes_select_selection_input(connection, root, selection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // xcb buffers requests; without the flush the subscription could wait unsent.
    xcb_flush(connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
    watching_ = true;
    // An owner that came or went before the events were asked for.
    recheck();
}

CompositorWatch::~CompositorWatch()
{
    if (watching_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Waits for a round trip to the server. A failed request counts as no owner.
bool CompositorWatch::ownerPresent() const
{
    xcb_connection_t* connection = qtxcb::connection();
    if (!connection || !selection_)
        return false;
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection_), nullptr),
        &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

bool CompositorWatch::isRunningNow()
{
    // Without an X connection ownerPresent() answers false, which would overwrite the
    // constructor's answer for other platforms.
    if (qtxcb::connection())
        recheck();
    return running_;
}

void CompositorWatch::recheck()
{
    setRunning(ownerPresent());
}

void CompositorWatch::setRunning(bool running)
{
    if (running == running_)
        return;
    // Stored before the signal, so a listener that calls isRunning() gets the new state.
    running_ = running;
    emit runningChanged(running);
}

// Each path returns false, since the event is only observed and Qt must still handle it.
bool CompositorWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!selectionNotify_ || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client; the code is in the lower seven.
    if ((event->response_type & 0x7f) != selectionNotify_)
        return false;
    const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    if (notify->selection != selection_)
        return false;
    // Asked again on the next turn of the event loop, not inside Qt's own
    // event handling; the owner read then is the newest.
    QMetaObject::invokeMethod(this, [this] { recheck(); }, Qt::QueuedConnection);
    return false;
}

} // namespace ostrel

#include "moc_CompositorWatch.cpp"
