#pragma once
// Runs tests of this same executable in a child process and kills it with
// SIGKILL, to see what a crash mid-recording leaves behind. The child learns
// what to do from one environment variable and creates startedFile once its
// recording runs; the kill comes the given time after that.

#include "common/EventLoopWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <signal.h>

namespace ostrel::test {

// False when the child could not be started.
inline bool runChildThenKill(const QString& testFilter, const QString& variable, const QString& value,
                             const QString& startedFile, int milliseconds)
{
    QProcess child;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(variable, value);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + testFilter});
    if (!child.waitForStarted())
        return false;
    waitUntil([&] { return QFile::exists(startedFile); }, 20000);
    runEventsFor(milliseconds); // keeps the caller's event loop going
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished();
    return true;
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
