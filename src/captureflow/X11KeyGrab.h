#pragma once
// One key combination grabbed on the root window, on a connection of its
// own: once for every combination of Caps Lock and Num Lock, so neither lock
// keeps it from working. While it is held its presses come here whatever
// window has the focus, and no other program sees them. Another client
// holding the same combination makes the grab fail with BadAccess; nothing
// is then held (refused() tells).
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace ostrel {

namespace x11 {
class XConnection;
}

class X11KeyGrab {
public:
    // keysym as in xkbcommon-keysyms.h; modifiers an xcb modifier mask.
    X11KeyGrab(uint32_t keysym, uint16_t modifiers);
    ~X11KeyGrab();
    X11KeyGrab(const X11KeyGrab&) = delete;
    X11KeyGrab& operator=(const X11KeyGrab&) = delete;

    // onPress gets the server time of each press. False when the display,
    // the key or the grab is not to be had.
    bool grab(std::function<void(uint32_t pressTime)> onPress);
    // Returns once the server has let the key go.
    void release();

    bool isGrabbed() const { return grabbed_; }
    bool refused() const { return refused_; }
    // Why the last grab failed, for the log ("" after a grab that held).
    const char* problem() const { return problem_; }

private:
    bool connect();
    void readEvents();

    uint32_t keysym_;
    uint16_t modifiers_;
    std::unique_ptr<x11::XConnection> connection_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(uint32_t)> onPress_;
    uint8_t keycode_ = 0;
    uint16_t numLockMask_ = 0;
    bool grabbed_ = false;
    bool refused_ = false;
    const char* problem_ = "";
};

} // namespace ostrel
