#pragma once
// The clock the audio streams report times on: the monotonic clock
// (std::chrono::steady_clock, CLOCK_MONOTONIC on Linux), in nanoseconds.

#include <chrono>
#include <cstdint>

namespace ostrel {

inline std::int64_t pulseClockNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace ostrel
