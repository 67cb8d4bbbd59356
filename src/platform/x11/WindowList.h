#pragma once
// The windows on screen, from EWMH: _NET_CLIENT_LIST_STACKING when a window
// manager publishes it, else the mapped children of the root window (no
// window manager, as under a bare Xvfb). A window's number is its client
// window id; `toplevel` is the root child that holds it (the manager's frame
// when it reparents), which is what Composite captures and what stacks.
// All calls run on the calling thread with round trips on the given connection.

#include <QRect>
#include <QString>

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel::x11 {

class XConnection;

struct WindowInfo {
    uint32_t id = 0;          // the client window
    uint32_t toplevel = 0;    // its root child
    QRect frame;              // root coordinates, decorations included
    QString title;
    std::optional<uint32_t> pid;  // _NET_WM_PID
    bool isDesktop = false;   // _NET_WM_WINDOW_TYPE_DESKTOP
    bool overrideRedirect = false;

    bool operator==(const WindowInfo&) const = default;
};

// Client windows on screen, bottom of the stack first.
std::vector<WindowInfo> listWindows(XConnection& connection);

// Every viewable root child, bottom of the stack first, each described through
// its client window (override-redirect windows such as menus included).
std::vector<WindowInfo> listToplevels(XConnection& connection);

// The window with that client or toplevel id among listWindows(); none when
// it is not on screen.
std::optional<WindowInfo> findWindow(XConnection& connection, uint32_t id);

// Describes one window (client or toplevel); none when it no longer exists.
std::optional<WindowInfo> describeWindow(XConnection& connection, xcb_window_t window);

// The root child that contains window; XCB_WINDOW_NONE when it is gone.
xcb_window_t toplevelOf(XConnection& connection, xcb_window_t window);

} // namespace ostrel::x11
