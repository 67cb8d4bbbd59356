#pragma once
// What the capture flow tells the window manager about its own windows, and
// the focus it hands back to the program the user came from.
//
// Requests go out on Qt's own X connection, so they reach the server in order
// with Qt's map and unmap of the same windows (a hint written on another
// connection could arrive after the manager has already read the property).
// Without X11 (another platform, no display) every call does nothing.
//
// Main thread only.

#include <cstdint>

class QWidget;

namespace ostrel {

class X11DesktopHints {
public:
    X11DesktopHints() = delete;

    // On every workspace (_NET_WM_STATE_STICKY, _NET_WM_DESKTOP all). Written
    // on the withdrawn window just before it is shown: the manager reads it
    // when it takes the window on, and clears it when the window is hidden.
    static void stickBeforeShow(QWidget* window);

    // Raises a shown window over the others and makes sure the request has
    // reached the server before whatever Qt sends next.
    static void raiseNow(QWidget* window);
    // Keeps `window` above `over` (WM_TRANSIENT_FOR: a transient of it), and
    // raises it there. A window manager otherwise stacks a focused window
    // that fills its screen, the selection overlay, in its full-screen layer
    // above everything, our bar included, and raises it on every click.
    // Qt writes the property anew each time the window is shown.
    static void keepAbove(QWidget* window, QWidget* over);

    // The program the user is in: the active window when it is not ours,
    // else the topmost normal window of another program; 0 when none.
    static uint32_t otherProgramWindow();
    // Stacks another program's window over the others (as a click on it
    // would, when no window manager does that).
    static void raise(uint32_t window);
    // Gives the focus to that window (through _NET_ACTIVE_WINDOW, as a
    // pager would, which managers honour at once). Nothing when it is gone.
    static void activate(uint32_t window);
};

} // namespace ostrel
