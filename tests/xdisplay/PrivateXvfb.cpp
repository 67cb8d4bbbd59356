/*
 * Starts an Xvfb child process, reads the display number it chose from its standard output, and
 * only then points DISPLAY at it and connects the inherited client. A failed start returns early
 * with problem_ filled in and DISPLAY as it was. The destructor runs backwards: connection,
 * environment, then process.
 */
#include "xdisplay/PrivateXvfb.h"
#include "common/HangLimit.h"
#include "common/OwnedProcess.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace ostrel::test {

PrivateXvfb::PrivateXvfb(int width, int height)
    : XTestClient(Unconnected{})
{
    // The flag is kept beside the value because qgetenv() gives an empty array both for an unset
    // DISPLAY and for an empty one, and the destructor has to tell them apart.
    previous_ = qgetenv("DISPLAY");
    hadPrevious_ = qEnvironmentVariableIsSet("DISPLAY");
    endWithThisProgram(process_);
    process_.start(QStringLiteral("Xvfb"),
                   {"-displayfd", "1", "-screen", "0", QStringLiteral("%1x%2x24").arg(width).arg(height), "-nolisten",
                    "tcp", "+extension", "RANDR", "+extension", "Composite", "-noreset"});
    // Xvfb names its display once it is ready, which a loaded machine may
    // take a while for; the limit only ends the wait for one that hangs.
    QElapsedTimer timer;
    timer.start();
    QByteArray output;
    // The newline marks the number as complete, since it may arrive in pieces. Reading in slices
    // of 100 ms lets the loop notice a dead process early.
    while (!output.contains('\n') && process_.state() != QProcess::NotRunning && timer.elapsed() < hangLimitMs()) {
        process_.waitForReadyRead(100);
        output += process_.readAllStandardOutput();
    }
    bool ok = false;
    const int number = output.trimmed().toInt(&ok);
    if (!ok) {
        if (process_.error() == QProcess::FailedToStart)
            problem_ = "Xvfb did not start: " + process_.errorString().toStdString();
        else if (process_.state() == QProcess::NotRunning)
            problem_ = "Xvfb ended before it named its display (exit code " + std::to_string(process_.exitCode())
                + "): " + process_.readAllStandardError().trimmed().toStdString();
        else
            problem_ = "Xvfb named no display within the hang limit";
        return;
    }
    // Output "7\n" becomes the name ":7".
    name_ = ":" + std::to_string(number);
    ::setenv("DISPLAY", name_.c_str(), 1);
    if (!connectTo(name_.c_str()))
        problem_ = "Xvfb named display " + name_ + " but does not take connections";
}

PrivateXvfb::~PrivateXvfb()
{
    disconnect();
    if (hadPrevious_)
        ::setenv("DISPLAY", previous_.constData(), 1);
    else
        ::unsetenv("DISPLAY");
    process_.terminate();
    if (!process_.waitForFinished(3000))
        process_.kill();
    process_.waitForFinished(1000);
}

void sleepMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace ostrel::test
