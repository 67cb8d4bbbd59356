#include "common/OwnAudioServer.h"

#include "common/EventLoopWait.h"
#include "common/OwnedProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/types.h>

namespace ostrel::test {
namespace {

QString servicesFolder()
{
    return QString::fromLocal8Bit(qgetenv("OSTREL_SERVICES_DIR"));
}

QString pidFile()
{
    return QDir(servicesFolder()).filePath(QStringLiteral("pulseaudio.pid"));
}

// While it exists, the services' watch (scripts/services.sh), which ends a
// test whose audio server ended, knows the server is down on purpose.
QString restartingMark()
{
    return QDir(servicesFolder()).filePath(QStringLiteral("pulseaudio.restarting"));
}

bool answers()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    return pactl.waitForFinished() && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool OwnAudioServer::canRestart()
{
    const QDir folder(servicesFolder());
    return !servicesFolder().isEmpty() && folder.exists(QStringLiteral("pulse.pa"))
        && folder.exists(QStringLiteral("pulseaudio.pid"));
}

bool OwnAudioServer::stop(QString* error)
{
    if (servicesFolder().isEmpty())
        return fail(error, QStringLiteral("no OSTREL_SERVICES_DIR: not run by scripts/own-services.sh"));
    QFile file(pidFile());
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("no audio server of ours: %1").arg(file.errorString()));
    const pid_t pid = pid_t(file.readAll().trimmed().toLongLong());
    QFile mark(restartingMark());
    if (!mark.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("cannot mark the restart: %1").arg(mark.errorString()));
    mark.close();
    if (pid <= 0 || ::kill(pid, SIGTERM) != 0)
        return fail(error, QStringLiteral("the audio server's process is gone"));
    // The process may stay a zombie of the script that started it: what
    // counts is that nothing answers on the socket any more.
    if (!waitUntil([] { return !answers(); }))
        return fail(error, QStringLiteral("the audio server still answers"));
    return true;
}

bool OwnAudioServer::start(QString* error)
{
    const QDir folder(servicesFolder());
    if (servicesFolder().isEmpty() || !folder.exists(QStringLiteral("pulse.pa")))
        return fail(error, QStringLiteral("no audio server configuration in OSTREL_SERVICES_DIR"));
    // Kept for the program's life: the server is killed when it ends, which
    // the services' watch must not take for a crash of the server while the
    // ending program is not yet reaped, so the restart mark is left then.
    static const std::string markAtExit = restartingMark().toStdString();
    static const bool markedAtExit = std::atexit([] {
        if (std::FILE* mark = std::fopen(markAtExit.c_str(), "w"))
            std::fclose(mark);
    }) == 0;
    (void)markedAtExit;
    auto* server = new QProcess;
    endWithThisProgram(*server);
    server->setStandardOutputFile(QProcess::nullDevice());
    server->setStandardErrorFile(folder.filePath(QStringLiteral("pulseaudio.log")), QIODevice::Append);
    server->start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                   QStringLiteral("--disallow-exit"), QStringLiteral("-n"), QStringLiteral("-F"),
                   folder.filePath(QStringLiteral("pulse.pa")), QStringLiteral("--log-target=stderr")});
    if (!server->waitForStarted())
        return fail(error, QStringLiteral("pulseaudio did not start: %1").arg(server->errorString()));
    QFile file(pidFile());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QByteArray::number(server->processId()) + '\n');
    if (!waitUntil([server] { return answers() || server->state() == QProcess::NotRunning; }) || !answers())
        return fail(error, QStringLiteral("the audio server did not answer after its start"));
    QFile::remove(restartingMark());
    return true;
}

} // namespace ostrel::test
