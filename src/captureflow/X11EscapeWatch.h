#pragma once
// Escape during the countdown, seen on a connection of its own through
// XInput2 raw key events: observe-only, so the key still reaches whatever
// window has the focus. Without XInput2 the watch stays silent and the
// countdown is cancelled from the bar only.
//
// Main thread only.

#include "captureflow/FlowPorts.h"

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

private:
    std::unique_ptr<x11::InputMonitor> monitor_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(uint32_t pressTime)> onEscape_;
};

} // namespace ostrel
