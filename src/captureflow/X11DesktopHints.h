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

#include <xcb/xcb.h>

class QWidget;

namespace ostrel {

class X11DesktopHints {
public:
    X11DesktopHints() = delete;

    // Waits, for two seconds at most, until the window manager has let go of a
    // window hidden a moment ago (ICCCM: its WM_STATE gone or Withdrawn), as
    // a window is reused. A manager still letting go would clear the hints
    // written for the next show and take the next size as the old window's:
    // xfwm4 put the bar opened again at once on one workspace, at the width
    // of the row it showed last. At once for a window no manager took on.
    static void awaitWithdrawn(QWidget* window);
    // On every workspace (_NET_WM_STATE_STICKY, _NET_WM_DESKTOP all). Written
    // on the withdrawn window just before it is shown: the manager reads it
    // when it takes the window on, and clears it when the window is hidden.
    static void stickBeforeShow(QWidget* window);
    // Full-screen (_NET_WM_STATE_FULLSCREEN), written on the withdrawn
    // window just before it is shown: a manager keeps a window that is not
    // full-screen clear of the panels' reserved edges (xfwm4 moves it down
    // under a top panel), while a full-screen one covers the whole display
    // its requested place lies on. The window's geometry when this is called
    // is that display. A manager that does not know the display spreads the
    // window over one it knows (xfwm4 knows only displays with a RandR output
    // of their own, not a part of a screen set apart with `xrandr
    // --setmonitor`): the window is then asked out of full-screen, once, and
    // put back on its display as a window kept above.
    static void fullScreenBeforeShow(QWidget* window);

    // Raises a shown window over the others without taking the focus, and
    // makes sure the request has reached the server before whatever Qt
    // sends next.
    static void raiseNow(QWidget* window);
    // Keeps `window` above `over` (WM_TRANSIENT_FOR: a transient of it), and
    // has it stacked right above it (raised, without a window manager). A window manager otherwise stacks a focused window
    // that fills its screen, the selection overlay, in its full-screen layer
    // above everything, our bar included, and raises it on every click.
    // Qt writes the property anew each time the window is shown.
    static void keepAbove(QWidget* window, QWidget* over);

    // The program the user is in: the active window when it is not ours,
    // else the topmost normal window of another program; 0 when none. A
    // window the user has put away (minimized, on another workspace) is
    // never the one.
    static uint32_t otherProgramWindow();
    // Whether the (client) window is another program's normal window on
    // screen: not ours, not the desktop, not minimized.
    static bool isOtherProgramWindow(uint32_t window);
    // Stacks another program's window over the others (as a click on it
    // would, when no window manager does that).
    static void raise(uint32_t window);
    // Gives the focus to that window (through _NET_ACTIVE_WINDOW, as a
    // pager would, which managers honour at once). A manager restores a
    // minimized window to do so: this is for the window the user picked.
    // Nothing when it is gone.
    static void activate(uint32_t window);
    // Hands the focus back to the program the user came from, as activate()
    // does, unless the user has put that window away meanwhile (minimized,
    // or on another workspace): then nothing, since activating it would
    // bring it back on screen, into the recording.
    static void returnFocus(uint32_t window);
    // Whether the window is on screen: mapped and viewable, and not in the
    // manager's hidden (minimized) state.
    static bool isShown(xcb_connection_t* connection, uint32_t window);
};

} // namespace ostrel
