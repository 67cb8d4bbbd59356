#pragma once
// Escape during the countdown: grabbed on the root window for the
// countdown's length (X11KeyGrab, every lock combination), so the press ends
// the countdown and reaches no other program. When another program holds
// Escape itself, the press is only observed through XInput2 raw key events
// (it then reaches the focused window too); without XInput2 either the watch
// stays silent and the countdown is cancelled from the bar only.
//
// Main thread only.

#include "captureflow/FlowPorts.h"
#include "captureflow/X11KeyGrab.h"

#include <memory>

class QSocketNotifier;

namespace ostrel {

namespace x11 {
class InputMonitor;
}

class X11EscapeWatch : public EscapeWatchPort {
public:
    X11EscapeWatch();
    ~X11EscapeWatch() override;

    void watch(std::function<void(uint32_t pressTime)> onEscape) override;
    void stop() override;

    // Whether Escape is held away from other programs now.
    bool isGrabbed() const { return grab_.isGrabbed(); }

private:
    void observe();

    X11KeyGrab grab_;
    std::unique_ptr<x11::InputMonitor> monitor_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(uint32_t pressTime)> onEscape_;
};

} // namespace ostrel
