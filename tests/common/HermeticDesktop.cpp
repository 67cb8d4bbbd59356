/*
 * Each class changes one environment variable of the whole process for its lifetime, so two
 * objects changing the same one must end in reverse order of creation.
 */
#include "common/HermeticDesktop.h"

#include "common/BuildFolder.h"
#include "common/HangLimit.h"
#include "common/OwnedProcess.h"

#include <QFile>

namespace ostrel::test {
namespace {

void restore(const char* name, const QByteArray& previous)
{
    // Null means the variable was unset before, which differs from set but empty.
    if (previous.isNull())
        qunsetenv(name);
    else
        qputenv(name, previous);
}

} // namespace

PrivateSessionBus::PrivateSessionBus()
    : previous_(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
{
    // The configuration xfwm4-session.sh gives its bus as well.
    const QString config = sourceFolder() + QStringLiteral("/tests/common/private-session-bus.conf");
    endWithThisProgram(daemon_);
    daemon_.start(QStringLiteral("dbus-daemon"), {"--config-file=" + config, "--address=unix:path=" + dir_.file("bus"),
                                                  "--nofork", "--nopidfile", "--print-address=1"});
    if (!daemon_.waitForStarted(hangLimitMs()))
        return;
    // The printed line is the sign that the bus listens; a daemon that exits first leaves the
    // address empty and the variable unchanged.
    while (!daemon_.canReadLine() && daemon_.state() == QProcess::Running)
        daemon_.waitForReadyRead(hangLimitMs());
    address_ = daemon_.readLine().trimmed();
    if (!address_.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_);
}

PrivateSessionBus::~PrivateSessionBus()
{
    restore("DBUS_SESSION_BUS_ADDRESS", previous_);
    daemon_.kill();
    daemon_.waitForFinished();
}

NoDesktopPrograms::NoDesktopPrograms()
    : previous_(qgetenv("PATH"))
{
    // Replaces the search path whole, so a test's own helpers started by bare name are not found
    // either.
    qputenv("PATH", dir_.path().toUtf8());
}

NoDesktopPrograms::~NoDesktopPrograms()
{
    restore("PATH", previous_);
}

} // namespace ostrel::test
