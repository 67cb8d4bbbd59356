#pragma once
// Waiting in tests: the event loop runs (queued signals, timers, repaints)
// until a condition holds; the deadline only stops a test that would
// otherwise hang, so it is generous.

#include <functional>

namespace ostrel::test {

// Runs the event loop until condition() is true or timeoutMs pass; gives the
// condition's last answer.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);

// Runs the event loop for a while, for what has no condition to wait on
// (letting a negative settle before it is checked).
void runEventsFor(int ms);

} // namespace ostrel::test
