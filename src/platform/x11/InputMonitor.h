#pragma once
// Watches the user's input on its own X connection: clicks and key presses
// from XInput2 raw events (seen whatever window has the focus), cursor-image
// changes from XFixes, key names through xkbcommon. The owner polls fd() and
// calls dispatch() from one thread; every call runs on that thread.
// Autorepeat is dropped: a press of a key already held is not reported.

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace ostrel::x11 {

class XConnection;

enum class MouseButton { Left, Right };

// Modifier bits, kept apart from X's own masks.
enum ModifierFlag : uint32_t {
    ShiftModifier = 1u << 0,
    ControlModifier = 1u << 1,
    AltModifier = 1u << 2,
    SuperModifier = 1u << 3,
};

struct KeyEvent {
    uint32_t keysym = 0;       // with Shift applied, other modifiers ignored
    QString characters;        // the keysym's text; empty when it has none
    uint32_t modifiers = 0;    // ModifierFlag bits held at the press
    uint32_t time = 0;         // the server's time of the press, as the focused window's key event has it
};

struct CursorImage {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    QByteArray argb;           // width × height premultiplied ARGB32, native order
};

class InputMonitor {
public:
    struct Handlers {
        std::function<void(MouseButton)> click;
        std::function<void(const KeyEvent&)> key;
        std::function<void()> cursorChanged;
    };

    // nullptr with error filled when the display or XInput 2.2 is missing.
    static std::unique_ptr<InputMonitor> create(std::string* error);
    ~InputMonitor();
    InputMonitor(const InputMonitor&) = delete;
    InputMonitor& operator=(const InputMonitor&) = delete;

    int fileDescriptor() const;
    // Handles every event already received; returns false when the
    // connection to the display is lost.
    bool dispatch(const Handlers& handlers);

    std::optional<QPoint> pointer();
    std::optional<CursorImage> cursorImage();
    // Whether the window under the pointer, or the one with the keyboard
    // focus, belongs to the process pid (_NET_WM_PID).
    bool pointerOverWindowOf(uint32_t pid);
    bool focusInWindowOf(uint32_t pid);

private:
    InputMonitor() = default;
    void handleGeneric(const xcb_generic_event_t* event, const Handlers& handlers);
    void handleKey(uint32_t keycode, bool pressed, uint32_t time, const Handlers& handlers);
    bool windowBelongsTo(xcb_window_t window, uint32_t pid);

    std::unique_ptr<XConnection> connection_;
    int xinputOpcode_ = -1;
    int xfixesEventBase_ = -1;
    xkb_context* xkbContext_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    std::unordered_set<uint32_t> heldKeys_;
};

} // namespace ostrel::x11
