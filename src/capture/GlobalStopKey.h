#pragma once
// The key that stops a recording from anywhere: Ctrl+Super+Escape. The flow
// grabs it; the pointer and key tracker leaves it out of the key log, because
// XInput's raw events report a grabbed key as well and the stop itself is not
// something the viewer did in the recorded program. Lock keys do not count,
// any other modifier makes it a different key (the grab would not fire).

#include "platform/x11/InputMonitor.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdint>

namespace ostrel {

struct GlobalStopKey {
    static constexpr uint32_t keysym = XKB_KEY_Escape;
    static constexpr uint32_t modifiers = x11::ControlModifier | x11::SuperModifier;

    static bool matches(uint32_t pressedKeysym, uint32_t pressedModifiers)
    {
        return pressedKeysym == keysym && pressedModifiers == modifiers;
    }
};

} // namespace ostrel
