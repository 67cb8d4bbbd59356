#pragma once
// A client of an X display that acts as a person and as other programs would:
// pointer and keys through XTest (raw events, as from a device), and plain
// coloured windows that the code under test sees as someone else's.

#include "common/HangLimit.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ostrel::test {

// Keycodes of the default Xvfb (evdev-style) keymap.
namespace xkey {
constexpr uint8_t Escape = 9;
constexpr uint8_t A = 38;
constexpr uint8_t S = 39;
constexpr uint8_t E = 26;
constexpr uint8_t Z = 52;
constexpr uint8_t Return = 36;
constexpr uint8_t ShiftLeft = 50;
constexpr uint8_t ControlLeft = 37;
constexpr uint8_t SuperLeft = 133;
constexpr uint8_t F1 = 67;
constexpr uint8_t Tab = 23;
constexpr uint8_t Space = 65;
constexpr uint8_t Up = 111;
constexpr uint8_t Left = 113;
constexpr uint8_t Right = 114;
constexpr uint8_t Down = 116;
} // namespace xkey

struct TestWindowOptions {
    std::optional<uint32_t> pid; // published as _NET_WM_PID
    const char* title = nullptr; // WM_NAME
    // Key and button presses on it reach this client (see receivedKeyPress).
    bool receivesInput = false;
    // Drawn through a 32-bit visual at this opacity (0–255), as translucent
    // windows are; opaque through the root's visual when unset.
    std::optional<uint8_t> alpha;
    // Typed _NET_WM_WINDOW_TYPE_DESKTOP before it maps, as a desktop's
    // background window is (a window manager leaves it where it is, below).
    bool desktop = false;
    // Whether a window manager gives it the keyboard (WM_HINTS input), as
    // it does a new window; ours never take it from another program.
    bool takesFocus = true;
};

class XTestClient {
public:
    // Connects to displayName, or to $DISPLAY when it is null.
    explicit XTestClient(const char* displayName = nullptr);
    ~XTestClient();
    XTestClient(const XTestClient&) = delete;
    XTestClient& operator=(const XTestClient&) = delete;

    bool ok() const { return connection_ != nullptr; }
    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return screen_->root; }
    QSize screenSize() const { return {screen_->width_in_pixels, screen_->height_in_pixels}; }
    xcb_atom_t atom(const char* name) const;

    // A mapped window filled with colour (0xRRGGBB).
    xcb_window_t createWindow(QRect rect, uint32_t colour, const TestWindowOptions& options = {});
    // Repaints the window in a new colour, as a program whose picture moves.
    void setColour(xcb_window_t window, uint32_t colour);
    void setDesktopType(xcb_window_t window);
    void raise(xcb_window_t window);
    void lower(xcb_window_t window);
    void move(xcb_window_t window, QPoint topLeft);
    void destroy(xcb_window_t window);
    // Sets the cursor shown over window to a glyph of the standard cursor font.
    void setCursor(xcb_window_t window, uint16_t glyph);
    void focus(xcb_window_t window);
    xcb_window_t focused();
    // Mapped, with every ancestor mapped (a minimized window is not).
    bool isViewable(xcb_window_t window);
    // Asks the window manager about a window, as a pager or the window's
    // own title bar would: a client message of that type to the root with
    // `first` as its first value and the current time as its second
    // (_NET_ACTIVE_WINDOW 2 activates it, WM_CHANGE_STATE 3 minimizes it).
    void askWindowManager(xcb_window_t window, const char* type, uint32_t first);
    // Where the window's top-left corner is on the screen (inside the
    // frame a window manager put around it).
    QPoint screenPosition(xcb_window_t window);
    // Where the window really is on the screen and its size, whatever its
    // program believes (a window manager may have moved it); empty when it
    // is gone.
    QRect screenGeometry(xcb_window_t window);
    // The windows the window manager manages, bottom to top
    // (_NET_CLIENT_LIST_STACKING); empty without one.
    std::vector<xcb_window_t> stackedClients();

    void moveTo(QPoint point);
    // Presses and releases button where the pointer is, or at point.
    void click(uint8_t button = 1);
    void click(QPoint point, uint8_t button = 1);
    // Drags with the first button held, in steps as a hand moves.
    void drag(QPoint from, QPoint to);
    void keyDown(uint8_t keycode);
    void keyUp(uint8_t keycode);
    void tap(uint8_t keycode);
    // Ctrl+Super+Escape, the stop key.
    void pressStopKey();

    // Grabs a key combination for this client, as another program would;
    // whether the server granted it.
    bool grabKey(uint8_t keycode, uint16_t modifiers);
    void ungrabKey(uint8_t keycode, uint16_t modifiers);
    // Whether a key press (of keycode, or of any key) reached the window
    // since the last call (the window must have been created with
    // receivesInput).
    bool receivedKeyPress(xcb_window_t window, std::optional<uint8_t> keycode = std::nullopt);

    // What the screen shows, 0xRRGGBB row by row (screenSize() wide); empty
    // when the server refuses.
    std::vector<uint32_t> screenPixels();
    // What a window itself holds, 0xRRGGBB row by row (size wide): under a
    // compositing manager, what its program drew whether or not the manager
    // has put it on the screen yet; empty when the server refuses.
    std::vector<uint32_t> windowPixels(xcb_window_t window, QSize size);
    // The screen once two looks in a row agree (a compositing manager paints
    // a moment after windows change) and ready(pixels) holds; what it showed
    // last when that does not happen within timeoutMs (the hang limit unless
    // a caller that looks again asks for less).
    std::vector<uint32_t> settledScreen(const std::function<bool(const std::vector<uint32_t>&)>& ready,
                                        int timeoutMs = hangLimitMs());

    // Changes the screen's size as a user's display settings do (RandR: the
    // first output shows a mode of that size, the root takes it). A mode the
    // server does not offer (Xvfb offers its first size only) is made for
    // it, and lives as long as this client. False when the server refuses.
    bool setScreenSize(QSize size);

    // A round trip: everything sent so far has been handled by the server.
    void sync();

protected:
    // For a client that brings its own display up first.
    struct Unconnected {};
    explicit XTestClient(Unconnected) {}
    bool connectTo(const char* displayName);
    void disconnect();

private:
    void waitUntilManaged(xcb_window_t window);
    void fakeInput(uint8_t type, uint8_t detail, QPoint at = {});

    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
};

// The atom of name (XCB_ATOM_NONE when the server does not answer).
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name);
// Whether the window has the property, of any type.
bool hasProperty(xcb_connection_t* connection, xcb_window_t window, const char* name);
// Whether a window manager runs on the display (EWMH: the window it names
// in _NET_SUPPORTING_WM_CHECK on the root still exists).
bool windowManagerRunning(xcb_connection_t* connection, xcb_window_t root);

} // namespace ostrel::test
