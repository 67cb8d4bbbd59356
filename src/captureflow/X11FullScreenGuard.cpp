#include "captureflow/X11FullScreenGuard.h"

#include "captureflow/X11DesktopHints.h"
#include "platform/x11/WindowManager.h"
#include "uikit/QtXcb.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace ostrel {

namespace {

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

uint32_t firstValue(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    const std::vector<uint32_t> list = qtxcb::cardinals(connection, window, property, type);
    return list.empty() ? 0 : list.front();
}

// Adds events to those this client already takes from a window (Qt's own
// on the root, none yet on another program's window).
void selectMore(xcb_connection_t* connection, xcb_window_t window, uint32_t events)
{
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr),
        &std::free);
    if (!attributes || (attributes->your_event_mask & events) == events)
        return;
    const uint32_t mask = attributes->your_event_mask | events;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
}

} // namespace

X11FullScreenGuard::X11FullScreenGuard(QWidget* window)
    : window_(window)
{
    xcb_connection_t* connection = qtxcb::connection();
    if (!connection)
        return;
    activeAtom_ = qtxcb::atom(connection, "_NET_ACTIVE_WINDOW");
    stateAtom_ = qtxcb::atom(connection, "_NET_WM_STATE");
    fullScreenAtom_ = qtxcb::atom(connection, "_NET_WM_STATE_FULLSCREEN");
    stackingAtom_ = qtxcb::atom(connection, "_NET_CLIENT_LIST_STACKING");
    selectMore(connection, qtxcb::rootOf(connection), XCB_EVENT_MASK_PROPERTY_CHANGE);
    xcb_flush(connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
    if (window)
        window->installEventFilter(this);
}

X11FullScreenGuard::~X11FullScreenGuard()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11FullScreenGuard::update()
{
    xcb_connection_t* connection = qtxcb::connection();
    if (!connection || !window_)
        return;
    if (!window_->isVisible()) {
        release();
        return;
    }
    const xcb_window_t root = qtxcb::rootOf(connection);
    const uint32_t active = firstValue(connection, root, activeAtom_, XCB_ATOM_WINDOW);
    watchState(active);
    // One of ours active (a click on the bar, the overlay): nothing changes.
    // Were the bar let go now, it would drop under the full-screen window,
    // which the manager keeps in its layer until the focus moves again.
    if (active && QWidget::find(WId(active)))
        return;
    const std::vector<uint32_t> states = active ? qtxcb::cardinals(connection, active, stateAtom_, XCB_ATOM_ATOM)
                                                : std::vector<uint32_t>{};
    if (std::find(states.begin(), states.end(), fullScreenAtom_) != states.end())
        keepAbove(active);
    else
        release();
}

void X11FullScreenGuard::keepAbove(uint32_t fullScreen)
{
    xcb_connection_t* connection = qtxcb::connection();
    const xcb_window_t own = xcb_window_t(window_->winId());
    const uint32_t named = firstValue(connection, own, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
    if (named != fullScreen) {
        if (parent_ == 0)
            previous_ = named;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, own, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32,
                            1, &fullScreen);
    }
    parent_ = fullScreen;
    // Raised through the manager (a transient goes over its parent), and
    // without the focus: the program keeps it.
    X11DesktopHints::raiseNow(window_);
}

void X11FullScreenGuard::release()
{
    if (!parent_)
        return;
    const uint32_t parent = parent_;
    parent_ = 0;
    xcb_connection_t* connection = qtxcb::connection();
    if (!connection || !window_)
        return;
    const xcb_window_t own = xcb_window_t(window_->winId());
    // Written over since (the overlay's hint, Qt showing the window): theirs stays.
    if (firstValue(connection, own, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW) != parent)
        return;
    if (previous_)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, own, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32,
                            1, &previous_);
    else
        xcb_delete_property(connection, own, XCB_ATOM_WM_TRANSIENT_FOR);
    xcb_flush(connection);
}

void X11FullScreenGuard::keepOverParent()
{
    xcb_connection_t* connection = qtxcb::connection();
    const xcb_window_t own = xcb_window_t(window_->winId());
    const uint32_t parent = firstValue(connection, own, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
    if (!parent)
        return;
    // Bottom to top.
    const std::vector<uint32_t> stacking
        = qtxcb::cardinals(connection, qtxcb::rootOf(connection), stackingAtom_, XCB_ATOM_WINDOW);
    const auto ownAt = std::find(stacking.begin(), stacking.end(), own);
    const auto parentAt = std::find(stacking.begin(), stacking.end(), parent);
    if (ownAt == stacking.end() || parentAt == stacking.end() || parentAt < ownAt)
        return;
    // Right above the parent, without taking the focus the overlay holds
    // for Return and Escape.
    x11::askToRestackAbove(connection, qtxcb::rootOf(connection), own, parent);
}

void X11FullScreenGuard::watchState(uint32_t window)
{
    if (window == watched_)
        return;
    watched_ = window;
    if (window && !QWidget::find(WId(window)))
        selectMore(qtxcb::connection(), window, XCB_EVENT_MASK_PROPERTY_CHANGE);
}

bool X11FullScreenGuard::eventFilter(QObject* watched, QEvent* event)
{
    // Qt maps the window and writes its WM_TRANSIENT_FOR after this event.
    if (watched == window_ && event->type() == QEvent::Show)
        QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
    else if (watched == window_ && event->type() == QEvent::Hide)
        parent_ = 0;  // shown again, it starts afresh
    return QObject::eventFilter(watched, event);
}

bool X11FullScreenGuard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !window_)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    const bool activeChanged = property->atom == activeAtom_ && property->window == qtxcb::rootOf(qtxcb::connection());
    const bool stateChanged = property->atom == stateAtom_ && property->window == watched_ && watched_;
    if ((activeChanged || stateChanged) && window_->isVisible())
        update();
    if (property->atom == stackingAtom_ && property->window == qtxcb::rootOf(qtxcb::connection())
        && window_->isVisible())
        keepOverParent();
    if (activeChanged && window_->isVisible() && activeWindowChanged)
        activeWindowChanged(firstValue(qtxcb::connection(), property->window, activeAtom_, XCB_ATOM_WINDOW));
    // Qt reads these as well (the root's, its own windows').
    return false;
}

} // namespace ostrel
