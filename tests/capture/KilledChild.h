#pragma once
// Runs tests of this same executable in a child process and kills it with
// SIGKILL, to see what a crash mid-recording leaves behind. The child learns
// what to do from one environment variable and creates startedFile once its
// recording runs; the kill comes the given time after that. A child may be
// held to one CPU, and that CPU kept busy (BusyCpu), to starve its encoder.

#include "capture/BusyCpu.h"
#include "common/EventLoopWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include <sched.h>
#include <signal.h>

namespace ostrel::test {

struct KillOptions {
    // The child runs on this CPU alone (none: where the caller may run).
    std::optional<int> cpu;
    // When set, the kill waits past the given time until this holds (up to
    // half a minute): a test of what a kill keeps then asks for what the
    // child has written rather than for how fast a loaded machine wrote it.
    std::function<bool()> killWhen;
};

// False when the child could not be started.
inline bool runChildThenKill(const QString& testFilter, const QString& variable, const QString& value,
                             const QString& startedFile, int milliseconds, const KillOptions& options = {})
{
    QProcess child;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(variable, value);
    child.setProcessEnvironment(environment);
    if (options.cpu) {
        child.setChildProcessModifier([cpu = *options.cpu] {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
            sched_setaffinity(0, sizeof set, &set);
        });
    }
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + testFilter});
    if (!child.waitForStarted())
        return false;
    waitUntil([&] { return QFile::exists(startedFile); });
    runEventsFor(milliseconds); // keeps the caller's event loop going
    if (options.killWhen) {
        // Each check may read the movie back: a few a second, not a busy
        // loop beside the child it waits for.
        QDeadlineTimer deadline(hangLimitMs());
        while (!options.killWhen() && !deadline.hasExpired())
            runEventsFor(200);
    }
    // QProcess sends SIGKILL, and nothing once the child has ended by itself:
    // a raw kill() with the id of an ended child (0) would kill our own
    // process group, the test runner with it.
    child.kill();
    child.waitForFinished();
    return true;
}

// The CPUs this process may run on.
inline std::vector<int> allowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    }
    return cpus;
}

inline void markStarted(const QString& startedFile)
{
    QFile file(startedFile);
    file.open(QIODevice::WriteOnly);
}

// Colours within tolerance on each channel (0xRRGGBB): video is lossy.
inline bool coloursNear(uint32_t actual, uint32_t expected, int tolerance)
{
    for (int shift : {16, 8, 0}) {
        const int difference = int((actual >> shift) & 0xff) - int((expected >> shift) & 0xff);
        if (difference > tolerance || difference < -tolerance)
            return false;
    }
    return true;
}

} // namespace ostrel::test
