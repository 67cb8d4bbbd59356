// The editor tab playing a recording whose system audio is a steady tone,
// its sound recorded from the audio server's monitor, at a given load. Per
// round it prints:
// - from the end: playback started from the end of the trim (a seek and a
//   start in one go), the longest break in the tone over 4 s;
// - the edit (1× meeting 2×, 2× meeting 1×, a gap, a 0.5 s pause): the
//   longest break in the sound away from the pause, how long the sound
//   before the pause lasted (4 s of the edit, less what the start of
//   playback skips to meet the picture), how long the pause was silent, how
//   long the sound after it lasted (0.75 s, less how far the picture led
//   the sound when it reached the end), and the longest the playhead stood
//   still while playing outside the pause (a tick interval, 30 ms, at best).
// Rows: no load; one busy loop per CPU the program may use (a `yes` loop
// on every CPU); the same with the tab's main thread kept busy in 200 ms
// stretches, as slow repaints keep it on a loaded machine.
// Needs an X display with GL 3.3, an audio server with a default sink and
// the ffmpeg command: `scripts/own-services.sh build/bench/playback/playback_bench`.
// Usage: playback_bench [--rounds N] [--busy LOOPS_PER_CPU] [--busy-only]
//        (3 rounds and 1 loop by default; --busy-only leaves out the row
//        without load)
#include "capture/BusyCpu.h"
#include "common/EditPlayback.h"
#include "common/MonitorRecorder.h"

#include "canvas/EditorView.h"
#include "canvas/PlaybackTransport.h"
#include "common/AppStartup.h"
#include "editor/EditorModel.h"
#include "platform/media/player/MediaPlayer.h"
#include "storage/Recording.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace ostrel;

namespace {

constexpr int waitMs = 300000;
constexpr double framesPerMs = 48.0;

bool waitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(waitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

std::vector<int> usableCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    return cpus;
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one;
    file >> one;
    return one;
}

// The main thread kept busy in long stretches while it lives.
class MainThreadStretches {
public:
    MainThreadStretches()
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            QElapsedTimer stretch;
            stretch.start();
            while (stretch.elapsed() < 200) {
            }
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

struct Round {
    double fromTheEndGapMs = -1;
    double joinGapMs = -1;
    double beforePauseMs = -1;
    double pauseSilentMs = -1;
    double afterPauseMs = -1;
    double playheadStallMs = -1;
};

std::optional<Round> playRound(const QString& screen, bool hogMainThread)
{
    EditorView view(Recording{screen, std::nullopt}, nullptr);
    view.resize(1280, 800);
    view.show();
    view.setActive(true);
    PlaybackTransport& transport = view.transport();
    if (!waitFor([&] { return view.isLoaded(); }) || transport.companions().trackPlayers().size() != 1)
        return std::nullopt;
    const QPointer<player::TransportPlayer> track = transport.companions().trackPlayers()[0].player;
    test::MonitorRecorder recorder;
    if (!waitFor([&] { return track && track->item() && recorder.received() > 0; }))
        return std::nullopt;
    std::optional<MainThreadStretches> stretches;
    Round round;

    view.seek(view.model()->trimEnd());
    if (!waitFor([&] { return !view.mainPlayer()->isSeeking(); }))
        return std::nullopt;
    recorder.take();
    if (hogMainThread)
        stretches.emplace();
    view.togglePlay();
    if (!waitFor([&] { return view.mainPlayer()->currentTimeSeconds() > 4.0; }))
        return std::nullopt;
    stretches.reset();
    view.togglePlay();
    round.fromTheEndGapMs = test::longestSilenceInSound(recorder.take()) / framesPerMs;

    test::editWithEveryKindOfJoin(*view.model(), 0.5);
    view.seek(0);
    if (!waitFor([&] { return !view.mainPlayer()->isSeeking(); }))
        return std::nullopt;
    // The playhead's standstills while playing, the pause left out.
    QElapsedTimer clock;
    double lastMove = 0;
    double lastPlayhead = -1;
    double longestStall = 0;
    QObject::connect(&transport, &PlaybackTransport::stateChanged, &view, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        if (!transport.isPlaying() || transport.dwellRuns() || transport.dwellPark()) {
            lastMove = now;
            return;
        }
        longestStall = std::max(longestStall, now - lastMove);
        if (transport.current() != lastPlayhead) {
            lastPlayhead = transport.current();
            lastMove = now;
        }
    });
    recorder.take();
    if (hogMainThread)
        stretches.emplace();
    clock.start();
    view.togglePlay();
    if (!waitFor([&] { return !transport.isPlaying(); }))
        return std::nullopt;
    stretches.reset();
    const std::vector<float> heard = recorder.take();
    // The pause is the silence between the stretches heard before it and
    // after it; the other silences are breaks at the joins.
    const auto pause = test::pauseSilence(heard, test::heardStretches(heard), 1);
    round.joinGapMs = 0;
    for (const auto& run : test::silentRuns(heard, 1))
        if (!pause || run.first != pause->first)
            round.joinGapMs = std::max(round.joinGapMs, run.second / framesPerMs);
    if (pause) {
        size_t first = 0;
        while (first < heard.size() / 2 && std::abs(heard[first * 2]) <= 0.01f)
            ++first;
        size_t last = heard.size() / 2;
        while (last > first && std::abs(heard[(last - 1) * 2]) <= 0.01f)
            --last;
        round.beforePauseMs = double(pause->first - first) / framesPerMs;
        round.pauseSilentMs = pause->second / framesPerMs;
        round.afterPauseMs = double(last - pause->first - pause->second) / framesPerMs;
    }
    round.playheadStallMs = longestStall;
    return round;
}

void printRow(const char* name, const QString& screen, int rounds, bool hogMainThread)
{
    std::printf("%s (load average %s)\n", name, loadAverage().c_str());
    std::printf("  %-6s %16s %14s %18s %16s %17s %18s\n", "round", "from the end", "edit: joins", "edit: before pause",
                "edit: pause", "edit: after pause", "edit: playhead");
    std::printf("  %-6s %16s %14s %18s %16s %17s %18s\n", "", "longest gap", "longest gap", "sound (of 4000)",
                "silent (of 500)", "sound (of 750)", "longest stall");
    for (int i = 1; i <= rounds; ++i) {
        const std::optional<Round> round = playRound(screen, hogMainThread);
        if (!round) {
            std::printf("  %-6d the tab did not load or play within %d s\n", i, waitMs / 1000);
            continue;
        }
        if (round->pauseSilentMs < 0) {
            std::printf("  %-6d %13.1f ms %11.1f ms   no pause between the sound before it and after it %15.1f ms\n", i,
                        round->fromTheEndGapMs, round->joinGapMs, round->playheadStallMs);
            continue;
        }
        std::printf("  %-6d %13.1f ms %11.1f ms %15.1f ms %13.1f ms %14.1f ms %15.1f ms\n", i, round->fromTheEndGapMs,
                    round->joinGapMs, round->beforePauseMs, round->pauseSilentMs, round->afterPauseMs,
                    round->playheadStallMs);
    }
}

} // namespace

int main(int argc, char** argv)
{
    bench::startAsTheApplication();
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    int rounds = 3;
    int loopsPerCpu = 1;
    if (const qsizetype i = arguments.indexOf("--rounds"); i >= 0 && i + 1 < arguments.size())
        rounds = std::max(1, arguments[i + 1].toInt());
    if (const qsizetype i = arguments.indexOf("--busy"); i >= 0 && i + 1 < arguments.size())
        loopsPerCpu = std::max(1, arguments[i + 1].toInt());
    if (!PulseConnection::shared(nullptr)) {
        std::printf("no audio server\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString screen = test::makeToneRecording(dir.path(), waitMs);
    if (screen.isEmpty()) {
        std::printf("could not generate the recording\n");
        return 1;
    }
    const std::vector<int> cpus = usableCpus();
    std::printf("%zu CPUs, %d rounds a row\n", cpus.size(), rounds);
    if (!arguments.contains("--busy-only"))
        printRow("no load", screen, rounds, false);
    {
        const test::BusyCpu busy(cpus, loopsPerCpu * int(cpus.size()));
        const std::string name = std::to_string(loopsPerCpu) + " busy loop(s) per CPU";
        printRow(name.c_str(), screen, rounds, false);
        printRow((name + ", main thread busy in 200 ms stretches").c_str(), screen, rounds, true);
    }
    return 0;
}
