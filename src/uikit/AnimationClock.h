#pragma once
// The time that the kit's animations (hover fades, sliding pills) are
// computed from. Tests put a clock of their own in place so that they can
// step animations without waiting. Main thread only.

#include <QtGlobal>

#include <functional>

namespace ostrel {

class AnimationClock {
public:
    AnimationClock() = delete;

    static qint64 nowMs();
    // An empty function restores the monotonic clock.
    static void setSourceForTesting(std::function<qint64()> source);
};

} // namespace ostrel
