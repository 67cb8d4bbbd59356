#pragma once
// The global stop key on X11: Ctrl+Super+Escape grabbed on the root window,
// once for every combination of Caps Lock and Num Lock so that neither lock
// keeps the key from working. The grab lives on a connection of its own; its
// key presses reach the action whatever window has the focus. Another client
// holding the same key makes the grab fail with BadAccess: that is logged and
// shown by grabRefused(), and the recording is then stopped from the bar or
// the tray only.
//
// Main thread only.

#include "captureflow/FlowPorts.h"

#include <QString>

#include <memory>

class QSocketNotifier;

namespace ostrel {

namespace x11 {
class XConnection;
}

class X11StopKey : public GlobalKeyPort {
public:
    X11StopKey();
    ~X11StopKey() override;

    void grab(std::function<void()> action) override;
    void release() override;

    bool isGrabbed() const { return grabbed_; }
    bool grabRefused() const { return refused_; }
    // The key in the desktop's own words, for tooltips.
    static QString keyText();

private:
    void readEvents();

    std::unique_ptr<x11::XConnection> connection_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> action_;
    uint8_t keycode_ = 0;
    uint16_t numLockMask_ = 0;
    bool grabbed_ = false;
    bool refused_ = false;
};

} // namespace ostrel
