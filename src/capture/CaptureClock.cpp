/*
 * Reads the monotonic clock and turns its instants into wall-clock dates by subtracting their age
 * from the current date.
 */
#include "capture/CaptureClock.h"

#include <chrono>

namespace ostrel {

std::int64_t steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QDateTime wallDateOf(std::int64_t steadyNs)
{
    const std::int64_t ageNs = steadyNowNs() - steadyNs;
    // An age of 2,500,000 ns moves the date back 2 ms.
    return QDateTime::currentDateTime().addMSecs(-ageNs / 1'000'000);
}

} // namespace ostrel
