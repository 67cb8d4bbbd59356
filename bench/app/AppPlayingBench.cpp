// The built ostrel playing a project, as a person runs it: a 1400×560 60 fps
// recording saved as a project is opened from the command line, and the
// program's /proc/PID/stat is read over a span paused, a span playing
// (space pressed in its window through XTest) and a span paused again.
// Prints, for each span, the minor page faults a second (memory the kernel
// had to hand over, zeroed, page by page: target under 2,000 while playing)
// and the CPU of all threads, user and system apart (target 0 while paused).
// Needs an X display with GL (Xvfb), xdotool and ffmpeg; run it like the
// tests:
//
//   scripts/own-services.sh build/bench/app/app_playing_bench [seconds playing, default 10] [ostrel to run]
//
// (the ostrel of this build by default; another build's, for comparison).
// The program sets its allocator up itself, as its main does; this one only
// drives it.

#include "common/GeneratedProject.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace ostrel;

namespace {

// What /proc/PID/stat counts for the whole process.
struct ProcessCounts {
    double minorFaults = 0;
    double userSeconds = 0;
    double systemSeconds = 0;
};

ProcessCounts counts(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The fields after the command's name, which may itself hold spaces: the
    // state is field 3, minflt field 10, utime 14 and stime 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double ticks = double(::sysconf(_SC_CLK_TCK));
    return {fields.value(7).toDouble(), fields.value(11).toDouble() / ticks, fields.value(12).toDouble() / ticks};
}

struct Span {
    double faultsPerSecond = 0;
    double userCores = 0;
    double systemCores = 0;
};

Span measure(qint64 pid, int ms)
{
    const ProcessCounts before = counts(pid);
    QElapsedTimer wall;
    wall.start();
    QThread::msleep(ms);
    const ProcessCounts after = counts(pid);
    const double seconds = wall.nsecsElapsed() / 1e9;
    return {(after.minorFaults - before.minorFaults) / seconds, (after.userSeconds - before.userSeconds) / seconds,
            (after.systemSeconds - before.systemSeconds) / seconds};
}

QByteArray loadAverage()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    return load.open(QIODevice::ReadOnly) ? load.readAll().trimmed() : QByteArray("?");
}

void print(const char* what, const Span& span)
{
    std::printf("%s: %.0f minor page faults a second, CPU %.0f %% user + %.0f %% system of one core (load %s)\n", what,
                span.faultsPerSecond, 100 * span.userCores, 100 * span.systemCores, loadAverage().constData());
    std::fflush(stdout);
}

QString xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int playingSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const QString executable = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(OSTREL_EXECUTABLE);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs an X display\n");
        return 1;
    }
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/ostrel-bench-XXXXXX"));
    const QString package = bench::makeGeneratedProject(QDir(home.path()), QSize(1400, 560), playingSeconds + 20,
                                                        {"-preset", "ultrafast", "-g", "60"});
    if (package.isEmpty())
        return 1;

    // Settings, data and caches of a fresh user, and a runtime folder of its
    // own so that no other Ostrel takes the project over.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QString::fromLatin1(name), folder);
    }
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess ostrel;
    ostrel.setProcessEnvironment(environment);
    ostrel.setProcessChannelMode(QProcess::ForwardedChannels);
    ostrel.start(executable, {package});
    if (!ostrel.waitForStarted()) {
        std::fprintf(stderr, "ostrel did not start\n");
        return 1;
    }
    const qint64 pid = ostrel.processId();
    const auto stop = [&ostrel] {
        ostrel.kill();
        ostrel.waitForFinished();
    };

    QString window;
    for (QDeadlineTimer deadline(90000); window.isEmpty() && !deadline.hasExpired(); QThread::msleep(100))
        window = xdotool({"search", "--onlyvisible", "--name", "^Bench$"}).split('\n').value(0);
    if (window.isEmpty()) {
        std::fprintf(stderr, "the project's window did not show\n");
        stop();
        return 1;
    }
    // Loaded once a whole second passes without work.
    for (QDeadlineTimer deadline(60000); !deadline.hasExpired();) {
        const Span span = measure(pid, 1000);
        if (span.userCores + span.systemCores < 0.02)
            break;
    }
    std::printf("ostrel playing a 1400x560 60 fps project (pid %lld)\n", pid);
    print("paused", measure(pid, 5000));

    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", "--clearmodifiers", "space"});
    QThread::msleep(1000);
    const Span playing = measure(pid, playingSeconds * 1000);
    print("playing", playing);
    if (playing.userCores + playing.systemCores < 0.2)
        std::printf("  (hardly any CPU: the space key may not have started playback)\n");
    xdotool({"key", "--clearmodifiers", "space"});
    QThread::msleep(1000);
    print("paused again", measure(pid, 5000));
    stop();
    return 0;
}
