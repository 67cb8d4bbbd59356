// Opens a one-hour recording (the load benchmark's metadata beside a
// generated 1080p60 movie) in an editor tab and prints: the time from making
// the tab to the first composed frame on screen; the median and 90th
// percentile from a scrub move on the timeline to the new frame drawn, over
// 200 moves; the redraws a second while playing; and the CPU the open tab
// uses over 10 s paused with nothing changing, and over 10 s playing (the
// event loop waiting as the application's does). Needs an X display with
// GL 3.3 and the ffmpeg command. The movie has a keyframe every 60 frames,
// as the screen recorder writes it, and is kept in the temporary folder for
// later runs.
// The GL driver's warm-up starts as the application starts it, at launch;
// with --warmup-with-tab it starts only as the tab is made (a project opened
// from the command line), and with --no-warmup not at all. --open-only stops
// after the tab has loaded.
// --in-window adds the tab to a window already shown with a plain page.
// --at-rest-only measures only the paused and the playing tab after it has
// loaded.
// Usage: editor_bench [--seconds N] [--warmup-with-tab | --no-warmup] [--in-window]
//        [--open-only | --at-rest-only]
//        (N: the movie's length, 3600 by default)
#include "OneHourRecording.h"

#include "canvas/EditorView.h"
#include "canvas/PlaybackTransport.h"
#include "platform/media/player/MediaPlayer.h"
#include "preview/GlDriverWarmup.h"
#include "preview/GlPreviewView.h"
#include "timeline/TimelineCanvas.h"
#include "timeline/TimelineController.h"
#include "timeline/TimelineView.h"
#include "common/PeakMemory.h"
#include "common/AppStartup.h"
#include "common/PageFaults.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <vector>

using namespace ostrel;

namespace {

// Steps of opening the tab, each timed the first time the wait loop sees it
// done (between two turns of the event loop).
struct OpeningStep {
    const char* name;
    std::function<bool()> done;
    double ms = -1;
};
std::vector<OpeningStep> openingSteps;
QElapsedTimer openingClock;

void noteOpeningSteps()
{
    for (OpeningStep& step : openingSteps)
        if (step.ms < 0 && step.done())
            step.ms = openingClock.nsecsElapsed() / 1e6;
}

bool spinUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    noteOpeningSteps();
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        noteOpeningSteps();
    }
    return true;
}

// CPU seconds of the whole process (all threads), user and system.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of the calling thread.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

bool runFfmpeg(const QStringList& arguments)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y"} + arguments);
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// A minute of generated 1080p60 video with a keyframe every second (as the
// recorder writes its movies), joined end to end (packets copied) into a
// movie of the length asked for.
QString makeMovie(int seconds)
{
    const QString path = QDir::tempPath() + QStringLiteral("/ostrel-editor-bench-%1-g60.mp4").arg(seconds);
    if (QFileInfo(path).size() > 0)
        return path;
    std::printf("generating a %d s 1080p60 movie…\n", seconds);
    std::fflush(stdout);
    const int piece = std::min(seconds, 60);
    const QString minute = path + ".piece.mp4";
    if (!runFfmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc2=s=1920x1080:r=60:d=%1").arg(piece), "-c:v",
                    "libx264", "-preset", "ultrafast", "-g", "60", "-pix_fmt", "yuv420p", minute}))
        return {};
    const QString list = path + ".list.txt";
    {
        QFile file(list);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        for (int i = 0; i < (seconds + piece - 1) / piece; ++i)
            file.write(QStringLiteral("file '%1'\n").arg(minute).toUtf8());
    }
    const bool joined = runFfmpeg({"-f", "concat", "-safe", "0", "-i", list, "-c", "copy", path + ".part.mp4"});
    QFile::remove(list);
    QFile::remove(minute);
    if (!joined)
        return {};
    QFile::rename(path + ".part.mp4", path);
    return path;
}

QByteArray loadAverage()
{
    QFile load("/proc/loadavg");
    return load.open(QIODevice::ReadOnly) ? load.readAll().trimmed() : QByteArray("?");
}

// Runs the event loop for `ms`, sleeping between events as the
// application's loop does, and gives what the tab cost meanwhile.
struct Span {
    double seconds = 0;
    double cores = 0;     // CPU seconds of all threads per second
    double mainCores = 0; // of the main thread
    double redraws = 0;   // composed frames per second
    double faults = 0;    // minor page faults per second
};

Span measureSpan(EditorView& view, int ms)
{
    const double cpu = processCpuSeconds();
    const double mainCpu = threadCpuSeconds();
    const long long frames = view.preview()->coordinator()->frameCount();
    const long long faults = bench::minorPageFaults();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    Span span;
    span.seconds = wall.nsecsElapsed() / 1e9;
    span.cores = (processCpuSeconds() - cpu) / span.seconds;
    span.mainCores = (threadCpuSeconds() - mainCpu) / span.seconds;
    span.redraws = (view.preview()->coordinator()->frameCount() - frames) / span.seconds;
    span.faults = (bench::minorPageFaults() - faults) / span.seconds;
    return span;
}

void measureAtRest(EditorView& view)
{
    // Paused on a frame with the pointer on it; what follows the seek
    // (the picture, the timeline) is drawn first.
    if (view.transport().isPlaying())
        view.togglePlay();
    view.seek(view.duration() * 0.25);
    spinUntil([&] { return !view.preview()->isWatching() && !view.mainPlayer()->isSeeking(); }, 10000);
    measureSpan(view, 500);
    const Span paused = measureSpan(view, 10000);
    std::printf("open tab, paused, nothing changing, over %.1f s: CPU %.1f %% of one core (main thread %.1f %%), "
                "%.1f redraws a second (target under 5 %%)\n",
                paused.seconds, 100 * paused.cores, 100 * paused.mainCores, paused.redraws);
    view.togglePlay();
    measureSpan(view, 500);
    const Span playing = measureSpan(view, 10000);
    view.togglePlay();
    std::printf("open tab, playing, over %.1f s: CPU %.0f %% of one core (main thread %.0f %%), "
                "%.1f redraws a second (target 60), %.0f minor page faults a second\n",
                playing.seconds, 100 * playing.cores, 100 * playing.mainCores, playing.redraws, playing.faults);
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * values.size()))];
}

} // namespace

int main(int argc, char** argv)
{
    ostrel::bench::startAsTheApplication();
    QApplication app(argc, argv);
    int seconds = static_cast<int>(bench::kRecordingSeconds);
    const QStringList arguments = app.arguments();
    const bool warmupWithTab = arguments.contains("--warmup-with-tab");
    const bool noWarmup = arguments.contains("--no-warmup");
    if (!warmupWithTab && !noWarmup)
        GlDriverWarmup::start();
    if (const qsizetype i = arguments.indexOf("--seconds"); i >= 0 && i + 1 < arguments.size())
        seconds = arguments[i + 1].toInt();
    const QString movie = makeMovie(seconds);
    if (movie.isEmpty()) {
        std::printf("could not generate the movie\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString moviePath = dir.filePath("recording.mp4");
    QFile::link(movie, moviePath);
    {
        std::ofstream metadata(QFileInfo(moviePath).dir().filePath("recording.json").toStdString());
        metadata << bench::oneHourRecording().encode();
    }

    std::printf("machine: %d hardware threads, load average %s\n", QThread::idealThreadCount(),
                loadAverage().constData());
    std::unique_ptr<QWidget> host;
    QStackedWidget* hostStack = nullptr;
    if (arguments.contains("--in-window")) {
        host = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(host.get());
        column->setContentsMargins(0, 0, 0, 0);
        hostStack = new QStackedWidget(host.get());
        column->addWidget(hostStack);
        hostStack->addWidget(new QLabel("start page", hostStack));
        host->resize(1600, 1000);
        host->show();
        spinUntil([&] { return host->windowHandle() && host->windowHandle()->isExposed(); }, 10000);
        QCoreApplication::processEvents();
    }
    const bool warmedBeforeTab = !warmupWithTab && !noWarmup && GlDriverWarmup::isDone();
    std::printf("GL driver warm-up: %s\n", noWarmup          ? "none"
                                          : warmupWithTab    ? "started with the tab"
                                          : warmedBeforeTab  ? "done before the tab"
                                                             : "still running as the tab opens");
    QElapsedTimer open;
    const double cpuAtOpen = processCpuSeconds();
    const double mainCpuAtOpen = threadCpuSeconds();
    open.start();
    openingClock.start();
    if (warmupWithTab)
        GlDriverWarmup::start();
    // As a window of its own, or (--in-window) as a page added to a window
    // already on screen with a plain page, as the application's editor
    // window shows its start page before the first tab.
    std::unique_ptr<EditorView> ownView;
    EditorView* viewPage = nullptr;
    if (host) {
        viewPage = new EditorView(Recording{moviePath, std::nullopt}, nullptr, hostStack);
    } else {
        ownView = std::make_unique<EditorView>(Recording{moviePath, std::nullopt}, nullptr);
        viewPage = ownView.get();
    }
    EditorView& view = *viewPage;
    const double madeMs = open.nsecsElapsed() / 1e6;
    if (host) {
        hostStack->addWidget(&view);
        hostStack->setCurrentWidget(&view);
    } else {
        view.resize(1600, 1000);
        view.show();
    }
    view.setActive(true);
    const double shownMs = open.nsecsElapsed() / 1e6;
    long long redrawsBeforePicture = -1;
    openingSteps = {
        {"GL compositor ready", [&] { return view.preview()->coordinator() != nullptr; }},
        {"movie opened", [&] { return view.mainPlayer()->item() != nullptr; }},
        {"first picture decoded", [&] {
             if (view.mainPlayer()->currentFrame().isNull())
                 return false;
             redrawsBeforePicture = view.preview()->coordinator() ? view.preview()->coordinator()->frameCount() : 0;
             return true;
         }},
        {"first redraw", [&] { return view.preview()->coordinator() && view.preview()->coordinator()->frameCount() > 0; }},
        {"metadata applied", [&] { return view.model()->cursorTrack != nullptr; }},
        {"tab loaded", [&] { return view.isLoaded(); }},
    };
    // The first frame may show before the metadata's tracks and look have
    // arrived (the tab loads them meanwhile): it counts once a redraw has
    // composed the movie's picture.
    auto frameShown = [&] {
        GlPreviewView* preview = view.preview();
        return preview->coordinator() && view.mainPlayer()->currentFrame().isNull() == false &&
               preview->coordinator()->frameCount() > 0;
    };
    if (!spinUntil(frameShown, 60000)) {
        std::printf("no composed frame within 60 s\n");
        return 1;
    }
    const long long afterFrame = view.preview()->coordinator()->frameCount();
    spinUntil([&] { return view.preview()->coordinator()->frameCount() > afterFrame; }, 5000);
    const double firstFrameMs = open.nsecsElapsed() / 1e6;
    const double firstFrameCpu = processCpuSeconds() - cpuAtOpen;
    const double firstFrameMainCpu = threadCpuSeconds() - mainCpuAtOpen;
    std::printf("first composed frame on screen: %.0f ms (target under 1000 ms; the tab was made in %.0f ms)\n",
                firstFrameMs, madeMs);
    std::printf("  cpu until then: %.0f ms on the main thread, %.0f ms in all threads\n", firstFrameMainCpu * 1000,
                firstFrameCpu * 1000);
    if (!spinUntil([&] { return view.isLoaded(); }, 60000)) {
        std::printf("the tab did not load within 60 s\n");
        return 1;
    }
    std::printf("tab loaded (metadata, tracks, look, duration): %.0f ms\n", open.nsecsElapsed() / 1e6);
    std::printf("  steps: tab made %.0f ms, shown %.0f ms", madeMs, shownMs);
    for (const OpeningStep& step : openingSteps)
        std::printf(", %s %.0f ms", step.name, step.ms);
    std::printf("\n  preview redraws before the first picture: %lld\n", redrawsBeforePicture);
    openingSteps.clear();
    if (arguments.contains("--open-only"))
        return 0;
    if (arguments.contains("--at-rest-only")) {
        measureAtRest(view);
        return 0;
    }

    std::vector<double> scrubs;
    const long long faultsBeforeScrubs = bench::minorPageFaults();
    for (int i = 0; i < 200; ++i) {
        const double fraction = 0.05 + 0.9 * ((i * 37) % 200) / 200.0;
        const double target = fraction * view.duration();
        QElapsedTimer move;
        move.start();
        // A press on the ruler at that fraction of the rows, as the pointer
        // gives it.
        TimelineController& rows = *view.timeline()->controller();
        const double width = view.timeline()->canvas()->rowWidth();
        rows.press(TimelineRow::Ruler, {fraction * width, 10}, width, Qt::NoModifier);
        rows.release({fraction * width, 10}, width);
        const long long before = view.preview()->coordinator()->frameCount();
        const bool drawn = spinUntil(
            [&] {
                const auto frame = view.mainPlayer()->currentFrame();
                return !frame.isNull() && std::abs(frame.seconds() - target) < 0.05 &&
                       view.preview()->coordinator()->frameCount() > before;
            },
            5000);
        scrubs.push_back(drawn ? move.nsecsElapsed() / 1e6 : 5000);
    }
    std::printf("scrub move to new frame drawn (200 moves): median %.1f ms, 90th percentile %.1f ms "
                "(target median under 50 ms), %.0f minor page faults a move\n",
                percentile(scrubs, 0.5), percentile(scrubs, 0.9),
                double(bench::minorPageFaults() - faultsBeforeScrubs) / double(scrubs.size()));

    view.seek(view.duration() * 0.1);
    view.togglePlay();
    spinUntil([] { return false; }, 500);
    const long long start = view.preview()->coordinator()->frameCount();
    const long long faultsAtStart = bench::minorPageFaults();
    QElapsedTimer wall;
    wall.start();
    spinUntil([] { return false; }, 5000);
    const long long redraws = view.preview()->coordinator()->frameCount() - start;
    const double rate = redraws / (wall.nsecsElapsed() / 1e9);
    std::printf("redraws a second while playing, inspector and timeline shown: %.1f (target 60), "
                "%.0f minor page faults a redraw\n",
                rate, double(bench::minorPageFaults() - faultsAtStart) / double(std::max(1LL, redraws)));
    view.togglePlay();
    measureAtRest(view);
    std::printf("load average after: %s\n", loadAverage().constData());
    std::printf("peak memory: %ld KiB\n", ostrel::bench::peakMemoryKilobytes());
    return 0;
}
