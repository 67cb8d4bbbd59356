/*
 * Measures the loss across a process boundary. reportKillLoss walks a fixed table of cases and
 * hands each to killOnce, which starts the program as a child, kills it and reads what is left on
 * disk. The child runs recordUntilKilled and shares only a temporary folder with its parent: its
 * start time in one file and its movie under Ostrel/Unsaved. The loss is the wall-clock time from
 * start to kill, less the movie's length.
 */
#include "KillLoss.h"

#include "capture/BusyCpu.h"
#include "capture/MovieProbe.h"
#include "capture/ScreenRecorder.h"
#include "common/FutureWait.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace ostrel::bench {

namespace {

struct Kill {
    bool changing;
    bool starved;
    int afterMs;
};

// ok stays false on every early return of killOnce, so its zeros are not taken for a recording
// that lost nothing.
struct Loss {
    double recorded = 0;
    double kept = 0;
    bool ok = false;
};

Loss killOnce(const std::string& self, const Kill& kill, int starvedCpu)
{
    QTemporaryDir folder;
    const QString started = folder.path() + "/started";
    QProcess child;
    // The encoder's log would bury the table.
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    QStringList arguments{QString::fromStdString(self), "--record-until-killed", folder.path()};
    if (kill.starved)
        arguments = QStringList{"-c", QString::number(starvedCpu)} + arguments;
    std::optional<test::BusyCpu> busy;
    if (kill.starved)
        busy.emplace(starvedCpu, 5);
    // Starved on CPU 1, taskset gets "-c 1", then self and its arguments; it turns into the
    // recorder under the same process id, so the kill reaches the recorder itself. Otherwise
    // takeFirst splits self off as the program to run.
    child.start(kill.starved ? "taskset" : arguments.takeFirst(), arguments);
    Loss loss;
    if (!child.waitForStarted())
        return loss;
    QElapsedTimer waiting;
    waiting.start();
    // A child that gives up before writing the file ends this wait at once instead of after 20 s;
    // opening the file then fails below.
    while (!QFile::exists(started) && waiting.elapsed() < 20000 && child.state() == QProcess::Running)
        QThread::msleep(10);
    QThread::msleep(kill.afterMs);
    const qint64 killedAtMs = QDateTime::currentMSecsSinceEpoch();
    child.kill();
    child.waitForFinished();
    busy.reset();
    QFile start(started);
    if (!start.open(QIODevice::ReadOnly))
        return loss;
    const qint64 startedAtMs = start.readAll().toLongLong();
    const QDir unsaved(folder.path() + "/Ostrel/Unsaved");
    const QStringList movies = unsaved.entryList({"*.mov"}, QDir::Files);
    if (startedAtMs <= 0 || movies.size() != 1)
        return loss;
    const auto probe = test::MovieProbe::read(unsaved.filePath(movies.front()));
    loss.recorded = double(killedAtMs - startedAtMs) / 1000;
    // A picture's time is when it begins, so the last one adds its own duration: at 60 a second, a
    // last picture at 2.00 s keeps 2.02 s.
    loss.kept = probe.frames.empty() ? 0.0 : probe.frames.back().seconds + 1.0 / ScreenRecorder::framesPerSecond;
    loss.ok = true;
    return loss;
}

} // namespace

int recordUntilKilled(int argc, char** argv, const std::string& folder)
{
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Ostrel");
    ScreenRecorder recorder;
    waitFor(recorder.refreshDisplays());
    waitFor(recorder.start(CaptureTarget{CaptureTarget::FullScreen{*recorder.selectedDisplayID()}}));
    if (!recorder.captureStartDate())
        return 1;
    const QString started = QString::fromStdString(folder) + "/started";
    QFile file(started + ".part");
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(QByteArray::number(recorder.captureStartDate()->toMSecsSinceEpoch()));
    file.close();
    // The rename makes the file appear with its content complete; killOnce polls for this name and
    // could otherwise read an empty start time.
    file.rename(started);
    return app.exec();
}

void reportKillLoss(const std::string& self, int starvedCpu, const std::function<void()>& startScene)
{
    // The still rows must come first, because the scene is started once and keeps running for the
    // rows after them.
    const Kill kills[] = {
        {false, false, 700}, {false, false, 2500}, {false, false, 4000}, {false, false, 5500},
        {true, false, 700},  {true, false, 2500},  {true, false, 4000},  {true, false, 5500},
        {true, true, 1500},  {true, true, 3500},   {true, true, 5500},
    };
    std::printf("killed recordings (SIGKILL a while after the start; starved: on CPU %d with 5 busy loops)\n",
                starvedCpu);
    std::printf("%-44s %10s %10s %10s\n", "screen", "recorded s", "kept s", "lost s");
    double worst[3] = {0, 0, 0};
    bool sceneStarted = false;
    for (const Kill& kill : kills) {
        if (kill.changing && !sceneStarted) {
            startScene();
            sceneStarted = true;
        }
        const Loss loss = killOnce(self, kill, starvedCpu);
        const std::string what = std::string(kill.changing ? "changing" : "still")
            + (kill.starved ? ", starved encoder" : "") + ", killed at " + std::to_string(kill.afterMs) + " ms";
        if (!loss.ok) {
            std::printf("%-44s  the recording did not start or left no movie\n", what.c_str());
            continue;
        }
        const double lost = loss.recorded - loss.kept;
        std::printf("%-44s %10.2f %10.2f %10.2f\n", what.c_str(), loss.recorded, loss.kept, lost);
        // Starved rows also have a changing screen but count only in the third figure; failed rows
        // count in none.
        double& row = worst[kill.starved ? 2 : kill.changing ? 1 : 0];
        row = std::max(row, lost);
    }
    std::printf("seconds lost by a kill, worst: still screen %.2f, changing screen %.2f, starved encoder %.2f\n",
                worst[0], worst[1], worst[2]);
}

} // namespace ostrel::bench
