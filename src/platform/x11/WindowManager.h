#pragma once
// What is asked of the window manager, on any connection: one of our own,
// or Qt's, so that a request stays in order with Qt's maps and focus changes
// of the same windows. Calls run on the calling thread (round trips).

#include <xcb/xcb.h>

namespace ostrel::x11 {

// Whether an EWMH window manager runs: the window it names in
// _NET_SUPPORTING_WM_CHECK on the root names itself there too (a manager
// that was stopped leaves the root's name behind, naming a window gone).
bool windowManagerRuns(xcb_connection_t* connection, xcb_window_t root);

// Asks the running manager to raise and focus a window as a pager does
// (_NET_ACTIVE_WINDOW from a pager-like source, which managers honour at
// once; a minimized window is restored). False, and nothing asked, when no
// manager runs.
bool askToActivate(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window);

// Asks the running manager to stack a client right above another client
// (sibling), as ICCCM has a client restack relative to a window that is not
// its sibling: a synthetic ConfigureRequest to the root. Unlike a plain
// raise, which some managers (xfwm4) take as a request for the focus, this
// leaves the focus where it is. False, and nothing asked, when no manager
// runs.
bool askToRestackAbove(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_window_t sibling);

// Asks the running manager to add a state to a shown client's
// _NET_WM_STATE, or to take it away (a state written on the property itself
// is read only when the manager takes the window on). False, and nothing
// asked, when no manager runs.
bool askToSetState(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, const char* state, bool on);

} // namespace ostrel::x11
