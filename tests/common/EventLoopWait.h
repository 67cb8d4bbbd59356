#pragma once
// Waiting in tests: the event loop runs (queued signals, timers, repaints)
// until a condition holds; the deadline only stops a test that would
// otherwise hang (common/HangLimit.h).

#include "common/HangLimit.h"

#include <functional>

namespace ostrel::test {

// Runs the event loop until condition() is true or timeoutMs pass; gives the
// condition's last answer. A shorter limit is only for a wait whose end is
// the point: how long a negative is given to show, or a retry's interval.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = hangLimitMs());

// Runs the event loop for a while, for what has no condition to wait on
// (letting a negative settle before it is checked).
void runEventsFor(int ms);

} // namespace ostrel::test
