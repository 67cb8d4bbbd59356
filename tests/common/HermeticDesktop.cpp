#include "common/HermeticDesktop.h"

#include "common/HangLimit.h"
#include "common/OwnedProcess.h"

#include <QFile>

namespace ostrel::test {
namespace {

void restore(const char* name, const QByteArray& previous)
{
    if (previous.isNull())
        qunsetenv(name);
    else
        qputenv(name, previous);
}

// A session bus's policy without the standard session configuration's
// service folders (where installed programs put their activation files).
constexpr char kBusConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

PrivateSessionBus::PrivateSessionBus()
    : previous_(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
{
    const QString config = dir_.write("session.conf", QString::fromLatin1(kBusConfig).arg(dir_.file("bus")).toUtf8());
    endWithThisProgram(daemon_);
    daemon_.start(QStringLiteral("dbus-daemon"), {"--config-file=" + config, "--nofork", "--nopidfile",
                                                  "--print-address=1"});
    if (!daemon_.waitForStarted(hangLimitMs()))
        return;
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
    qputenv("PATH", dir_.path().toUtf8());
}

NoDesktopPrograms::~NoDesktopPrograms()
{
    restore("PATH", previous_);
}

} // namespace ostrel::test
