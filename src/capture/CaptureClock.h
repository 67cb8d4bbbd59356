#pragma once
// The capture engines time everything on the monotonic clock
// (std::chrono::steady_clock); dates for the metadata are wall-clock.

#include <QDateTime>

#include <cstdint>

namespace ostrel {

std::int64_t steadyNowNs();
// The wall-clock date of a steady_clock instant (ms precision).
QDateTime wallDateOf(std::int64_t steadyNs);

} // namespace ostrel
