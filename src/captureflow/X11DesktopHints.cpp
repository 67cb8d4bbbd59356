#include "captureflow/X11DesktopHints.h"

#include "uikit/QtXcb.h"

#include "platform/x11/WindowList.h"
#include "platform/x11/WindowManager.h"
#include "platform/x11/XConnection.h"

#include <QDeadlineTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>

#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel {

namespace {

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// A window the user works in: not a dock, desktop, menu or splash.
bool isNormalWindow(x11::XConnection& connection, xcb_window_t window)
{
    const std::vector<uint32_t> types
        = qtxcb::cardinals(connection.get(), window, connection.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
    if (types.empty())
        return true;
    const xcb_atom_t normal = connection.atom("_NET_WM_WINDOW_TYPE_NORMAL");
    const xcb_atom_t dialog = connection.atom("_NET_WM_WINDOW_TYPE_DIALOG");
    return std::any_of(types.begin(), types.end(), [&](uint32_t type) { return type == normal || type == dialog; });
}

// A normal window of another program, on screen.
bool isOtherProgram(x11::XConnection& connection, const x11::WindowInfo& window)
{
    const uint32_t ownPid = uint32_t(::getpid());
    return !window.isDesktop && !window.overrideRedirect && !(window.pid && *window.pid == ownPid)
        && isNormalWindow(connection, window.id) && X11DesktopHints::isShown(connection.get(), window.id);
}

} // namespace

namespace {

// Adds a state to a withdrawn window's _NET_WM_STATE, which the manager
// reads as it takes the window on. Qt merges its own states into what the
// property already holds.
void addStateBeforeShow(xcb_connection_t* connection, xcb_window_t window, const char* name)
{
    const xcb_atom_t state = qtxcb::atom(connection, "_NET_WM_STATE");
    const xcb_atom_t added = qtxcb::atom(connection, name);
    std::vector<uint32_t> states = qtxcb::cardinals(connection, window, state, XCB_ATOM_ATOM);
    if (std::find(states.begin(), states.end(), added) == states.end())
        states.push_back(added);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.data());
}

// Watches a full-screen window until the manager has placed it: placed past
// its display, it is asked out of full-screen and put back there. Owned by
// the window.
class FullScreenOnDisplay : public QObject {
public:
    FullScreenOnDisplay(QWidget* window, const QRect& display)
        : QObject(window)
        , window_(window)
        , display_(display)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool placed = event->type() == QEvent::Move || event->type() == QEvent::Resize;
        if (watched != window_ || !placed || !window_->isVisible() || display_.contains(window_->geometry()))
            return false;
        window_->removeEventFilter(this);
        // After Qt has taken in the manager's geometry.
        QMetaObject::invokeMethod(this, [this] { letGo(); }, Qt::QueuedConnection);
        return false;
    }

private:
    void letGo()
    {
        xcb_connection_t* connection = qtxcb::connection();
        if (connection && window_->isVisible())
            x11::askToSetState(connection, qtxcb::rootOf(connection), xcb_window_t(window_->winId()),
                               "_NET_WM_STATE_FULLSCREEN", false);
        window_->setGeometry(display_);
        deleteLater();
    }

    QWidget* window_;
    const QRect display_;
};

} // namespace

void X11DesktopHints::fullScreenBeforeShow(QWidget* window)
{
    xcb_connection_t* connection = qtxcb::connection();
    if (!connection || !window || window->isVisible())
        return;
    addStateBeforeShow(connection, xcb_window_t(window->winId()), "_NET_WM_STATE_FULLSCREEN");
    new FullScreenOnDisplay(window, window->geometry());
}

void X11DesktopHints::awaitWithdrawn(QWidget* window)
{
    xcb_connection_t* connection = qtxcb::connection();
    if (!connection || !window || window->isVisible() || !window->internalWinId())
        return;
    const xcb_window_t id = xcb_window_t(window->internalWinId());
    const xcb_atom_t wmState = qtxcb::atom(connection, "WM_STATE");
    constexpr uint32_t withdrawnState = 0;
    // A manager lets go within a round trip or two; the limit is for one
    // that has stopped answering, whose window the show then takes as it is.
    const QDeadlineTimer limit(2000);
    for (;;) {
        const std::vector<uint32_t> state = qtxcb::cardinals(connection, id, wmState, wmState);
        if (state.empty() || state.front() == withdrawnState || limit.hasExpired())
            return;
        QThread::msleep(1);
    }
}

void X11DesktopHints::stickBeforeShow(QWidget* window)
{
    xcb_connection_t* connection = qtxcb::connection();
    if (!connection || !window || window->isVisible())
        return;
    const xcb_window_t id = xcb_window_t(window->winId());
    addStateBeforeShow(connection, id, "_NET_WM_STATE_STICKY");
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, qtxcb::atom(connection, "_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
}

void X11DesktopHints::raiseNow(QWidget* window)
{
    if (!window || !window->isVisible())
        return;
    xcb_connection_t* connection = qtxcb::connection();
    if (!connection) {
        window->raise();
        return;
    }
    const xcb_window_t root = qtxcb::rootOf(connection);
    if (!x11::windowManagerRuns(connection, root)) {
        window->raise();
        xcb_flush(connection);
        return;
    }
    // Above the topmost other client the manager stacks. A plain raise
    // would be taken by some managers (xfwm4) as a request for the focus.
    // A window the manager has not taken on yet needs nothing: it comes
    // over the others as it is taken on.
    const xcb_window_t own = xcb_window_t(window->winId());
    const std::vector<uint32_t> stacking = qtxcb::cardinals(
        connection, root, qtxcb::atom(connection, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    if (stacking.empty() || stacking.back() == own
        || std::find(stacking.begin(), stacking.end(), own) == stacking.end())
        return;
    x11::askToRestackAbove(connection, root, own, stacking.back());
}

void X11DesktopHints::keepAbove(QWidget* window, QWidget* over)
{
    xcb_connection_t* connection = qtxcb::connection();
    if (!connection || !window || !over || !window->isVisible())
        return;
    const xcb_window_t parent = xcb_window_t(over->winId());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &parent);
    raiseNow(window);
}

bool X11DesktopHints::isOtherProgramWindow(uint32_t window)
{
    if (!qtxcb::connection() || !window)
        return false;
    std::string error;
    auto connection = x11::XConnection::open(&error);
    if (!connection)
        return false;
    const std::optional<x11::WindowInfo> info = x11::describeWindow(*connection, window);
    return info && info->id == window && isOtherProgram(*connection, *info);
}

uint32_t X11DesktopHints::otherProgramWindow()
{
    if (!qtxcb::connection())
        return 0;
    std::string error;
    auto connection = x11::XConnection::open(&error);
    if (!connection)
        return 0;
    const std::vector<x11::WindowInfo> windows = x11::listWindows(*connection);
    auto isOther = [&](const x11::WindowInfo& window) { return isOtherProgram(*connection, window); };
    const std::vector<uint32_t> active
        = qtxcb::cardinals(connection->get(), connection->root(), connection->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (!active.empty() && active.front() != XCB_WINDOW_NONE) {
        for (const x11::WindowInfo& window : windows) {
            if (window.id == active.front() && isOther(window))
                return window.id;
        }
    }
    // Ours has the focus (the editor, the launcher): the program under it.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (isOther(*it))
            return it->id;
    }
    return 0;
}

void X11DesktopHints::raise(uint32_t window)
{
    xcb_connection_t* connection = qtxcb::connection();
    if (!connection || !window)
        return;
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(connection);
}

bool X11DesktopHints::isShown(xcb_connection_t* connection, uint32_t window)
{
    if (!connection || !window)
        return false;
    // A manager unmaps a minimized client (ICCCM's iconic state) and one on
    // another workspace; the hidden state is asked as well, for managers
    // that keep a minimized window mapped.
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr),
        &std::free);
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return false;
    const std::vector<uint32_t> states
        = qtxcb::cardinals(connection, window, qtxcb::atom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM);
    const xcb_atom_t hidden = qtxcb::atom(connection, "_NET_WM_STATE_HIDDEN");
    return std::find(states.begin(), states.end(), hidden) == states.end();
}

void X11DesktopHints::returnFocus(uint32_t window)
{
    if (isShown(qtxcb::connection(), window))
        activate(window);
}

void X11DesktopHints::activate(uint32_t window)
{
    xcb_connection_t* connection = qtxcb::connection();
    if (!connection || !window)
        return;
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr),
        &std::free);
    if (!attributes)
        return;
    if (x11::askToActivate(connection, qtxcb::rootOf(connection), window))
        return;
    // No window manager: nobody else moves the focus.
    if (attributes->map_state == XCB_MAP_STATE_VIEWABLE)
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(connection);
}

} // namespace ostrel
