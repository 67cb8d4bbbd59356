#include "common/OwnAudioServer.h"

#include "common/BuildFolder.h"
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

enum class Server { None, PulseAudio, PipeWire };

QString servicesFolder()
{
    return QString::fromLocal8Bit(qgetenv("OSTREL_SERVICES_DIR"));
}

// Which server the services started in the folder: what they wrote down.
Server serverInFolder()
{
    if (servicesFolder().isEmpty())
        return Server::None;
    const QDir folder(servicesFolder());
    if (folder.exists(QStringLiteral("pulse.pa")) && folder.exists(QStringLiteral("pulseaudio.pid")))
        return Server::PulseAudio;
    if (folder.exists(QStringLiteral("pipewire.pid")) && folder.exists(QStringLiteral("pipewire-pulse.pid")))
        return Server::PipeWire;
    return Server::None;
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

// PipeWire's PulseAudio service is ended and started again by the services'
// own script, which knows how its devices are made and marks the pieces that
// go on purpose for the watch.
bool runPipeWireScript(const QString& action, QString* error)
{
    QProcess script;
    endWithThisProgram(script);
    script.setStandardOutputFile(QProcess::nullDevice());
    script.start(QStringLiteral("bash"),
                 {sourceFolder() + QStringLiteral("/scripts/pipewire-pulse.sh"), action, servicesFolder()});
    if (!script.waitForStarted())
        return fail(error, QStringLiteral("scripts/pipewire-pulse.sh did not start: %1").arg(script.errorString()));
    if (!waitUntil([&script] { return script.state() == QProcess::NotRunning; }))
        return fail(error, QStringLiteral("scripts/pipewire-pulse.sh %1 did not end").arg(action));
    if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
        return fail(error, QStringLiteral("scripts/pipewire-pulse.sh %1 failed: %2")
                               .arg(action, QString::fromLocal8Bit(script.readAllStandardError()).trimmed()));
    return true;
}

bool endPulseAudio(int signal, QString* error)
{
    QFile file(pidFile());
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("no audio server of ours: %1").arg(file.errorString()));
    const pid_t pid = pid_t(file.readAll().trimmed().toLongLong());
    QFile mark(restartingMark());
    if (!mark.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("cannot mark the restart: %1").arg(mark.errorString()));
    mark.close();
    if (pid <= 0 || ::kill(pid, signal) != 0)
        return fail(error, QStringLiteral("the audio server's process is gone"));
    // The process may stay a zombie of the script that started it: what
    // counts is that nothing answers on the socket any more.
    if (!waitUntil([] { return !answers(); }))
        return fail(error, QStringLiteral("the audio server still answers"));
    return true;
}

bool end(int signal, QString* error)
{
    if (servicesFolder().isEmpty())
        return fail(error, QStringLiteral("no OSTREL_SERVICES_DIR: not run by scripts/own-services.sh"));
    switch (serverInFolder()) {
    case Server::PulseAudio:
        return endPulseAudio(signal, error);
    case Server::PipeWire:
        return runPipeWireScript(signal == SIGKILL ? QStringLiteral("kill") : QStringLiteral("stop"), error);
    case Server::None:
        break;
    }
    return fail(error, QStringLiteral("no audio server of ours in %1").arg(servicesFolder()));
}

bool startPulseAudio(QString* error)
{
    const QDir folder(servicesFolder());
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

} // namespace

bool OwnAudioServer::canRestart()
{
    return serverInFolder() != Server::None;
}

bool OwnAudioServer::stop(QString* error)
{
    return end(SIGTERM, error);
}

bool OwnAudioServer::crash(QString* error)
{
    return end(SIGKILL, error);
}

bool OwnAudioServer::start(QString* error)
{
    switch (serverInFolder()) {
    case Server::PulseAudio:
        return startPulseAudio(error);
    case Server::PipeWire:
        // Started by the script and written down in the folder, it is
        // stopped with the services when the program ends.
        return runPipeWireScript(QStringLiteral("start"), error);
    case Server::None:
        break;
    }
    return fail(error, QStringLiteral("no audio server configuration in OSTREL_SERVICES_DIR"));
}

} // namespace ostrel::test
