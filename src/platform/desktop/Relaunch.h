#pragma once
// Starting this program again once the running process has gone: a detached
// shell waits for the old process to end (so the new one finds no instance
// to hand over to and becomes the only one), then runs the program. The
// program's path and the process id reach the shell as arguments, never as
// command text, so no character of them can change what the shell runs.

#include <QString>

namespace ostrel {

class Relaunch {
public:
    // Waits at least half a second and until process pid has ended (a
    // process that is only waiting to be reaped has ended; after ten seconds
    // it is not waited for any longer), then runs program without
    // arguments. False when the shell cannot be started.
    static bool afterExit(const QString& program, qint64 pid);
};

} // namespace ostrel
