#pragma once
// Clicking again where a person would: when a click only closed a popover
// the window still had open, or went to a window the manager was raising.

#include <QPoint>

#include <cstdint>
#include <functional>

namespace ostrel::test {

class XTestClient;

// Clicks at where() until done(). A further click is given only once the last
// one has reached this program (a button release delivered to any of its
// objects) and what the click set off has run; so a slow machine never gets
// a second click while the first is still on its way, which would undo a
// toggle. A click that reached nothing of this program is given again where
// where() says once that has changed (a window the manager moved). Gives
// done()'s last answer; waits no longer than the hang limit.
bool clickUntil(XTestClient& driver, const std::function<QPoint()>& where, const std::function<bool()>& done);

// Clicks once at `at` (with `button`) and waits until the release has reached this program
// (any of its objects) and what the click set off has run: what the click
// has not done by then, it does not do. For checking that a click changed
// nothing without guessing how long it takes to arrive. False when no
// release came within the hang limit (the click reached nothing of ours).
bool clickArrived(XTestClient& driver, QPoint at, uint8_t button = 1);

} // namespace ostrel::test
