#pragma once
// A program a test starts (the built app, a window manager, a display, a
// bus) ends with the test program however that ends: a test runner that
// kills the test at its time limit may reach only its own child, and a
// program left behind would stay on the machine.

class QProcess;

namespace ostrel::test {

// Before process.start(): the started program is killed when this one ends.
void endWithThisProgram(QProcess& process);

} // namespace ostrel::test
