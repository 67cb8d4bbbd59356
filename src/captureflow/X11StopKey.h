#pragma once
// The global stop key on X11: Ctrl+Super+Escape grabbed on the root window
// (X11KeyGrab, with every lock combination); its presses reach the action
// whatever window has the focus. Another client holding the same key makes
// the grab fail: that is logged and shown by grabRefused(), and the
// recording is then stopped from the bar or the tray only.
//
// Main thread only.

#include "captureflow/FlowPorts.h"
#include "captureflow/X11KeyGrab.h"

#include <QString>

namespace ostrel {

class X11StopKey : public GlobalKeyPort {
public:
    X11StopKey();
    ~X11StopKey() override;

    void grab(std::function<void()> action) override;
    void release() override;

    bool isGrabbed() const { return key_.isGrabbed(); }
    bool grabRefused() const { return key_.refused(); }
    // The key in the desktop's own words, for tooltips.
    static QString keyText();

private:
    X11KeyGrab key_;
};

} // namespace ostrel
