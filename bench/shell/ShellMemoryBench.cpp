// Shell memory benchmark: what the application holds once every editor tab
// is closed. With the application's own services and windows, a 1920×1080
// recording saved as a project is opened in an editor tab, exported to MP4
// through the tab's export sheet and its tab closed, three times. Prints the
// resident memory of the launcher at start, the peak of each round and what
// stays resident after each close, and how far the last is from the start.
// Also prints what holds the resident memory after each close. Sets the C
// library up as the application does; with OSTREL_BENCH_DEFAULT_MALLOC=1 it
// keeps the library's defaults, for comparison.
// Needs an X display for GL (Xvfb) and ffmpeg; run it like the tests:
//
//   scripts/own-services.sh build/bench/shell/shell_memory_bench [seconds, default 10]

#include "app/AppServices.h"
#include "app/CaptureFlow.h"
#include "app/EditorRegistry.h"
#include "app/EditorTabsModel.h"
#include "app/EditorTabsRoot.h"
#include "app/EditorWindowController.h"
#include "app/LauncherWindowController.h"
#include "canvas/EditorView.h"
#include "chrome/EditorToolbar.h"
#include "chrome/ExportDelivery.h"
#include "chrome/ExportPanel.h"
#include "chrome/ExportRun.h"
#include "chrome/ToolbarButton.h"
#include "platform/desktop/AppSettings.h"
#include "preview/GlDriverWarmup.h"
#include "storage/ProjectPackage.h"
#include "storage/ProjectSaver.h"
#include "storage/RecordingStore.h"
#include "common/AppStartup.h"
#include "common/GeneratedProject.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <malloc.h>
#include <cstdlib>
#include <functional>

using namespace ostrel;

namespace {

class NoCapture : public CaptureFlow {
public:
    void begin() override {}
    bool isRecording() const override { return false; }
    void hideCaptureBar() override {}
    void discardRecording() override {}
};

class FileDelivery : public ExportDelivery {
public:
    QString target;
    std::optional<QString> chooseTarget(QWidget*, const QString&, const QString&, ExportContainer) override
    {
        return target;
    }
    void reveal(const QString&) override {}
    bool copyFile(const QString&) override { return false; }
};

// This process's resident memory now and at its peak since the last reset, in MiB.
struct Resident {
    double now = 0;
    double peak = 0;
};
Resident resident()
{
    Resident figures;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return figures;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const auto kib = [&line] { return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble() / 1024; };
        if (line.startsWith("VmRSS:"))
            figures.now = kib();
        else if (line.startsWith("VmHWM:"))
            figures.peak = kib();
    }
    return figures;
}

// What the program's allocations use, and what the C library holds for
// them (used or free), in MiB.
struct Heap {
    double used = 0;
    double held = 0;
};
Heap heap()
{
    const struct mallinfo2 info = mallinfo2();
    return {double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0),
            double(info.arena + info.hblkhd) / (1024.0 * 1024.0)};
}

// This process's resident memory by what holds it, in MiB: the main heap,
// other anonymous memory (the other threads' heaps and large blocks the C
// library maps on their own, driver buffers), shared memory (images shared
// with the X server) and mapped files (libraries).
struct ResidentKinds {
    double mainHeap = 0;
    double anonymous = 0;
    double shared = 0;
    double files = 0;
};
ResidentKinds residentKinds()
{
    ResidentKinds kinds;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return kinds;
    double* current = nullptr;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.front().contains('-') && !fields.front().endsWith(':')) {
            const QByteArray name = fields.value(5);
            if (name == "[heap]")
                current = &kinds.mainHeap;
            else if (name.isEmpty() || name.startsWith("[stack") || name == "[anon]")
                current = &kinds.anonymous;
            else if (name.startsWith("/SYSV") || name.startsWith("/dev/shm") || name.startsWith("/memfd")
                     || name.startsWith("/dev/dri"))
                current = &kinds.shared;
            else if (name.startsWith("["))
                current = nullptr;
            else
                current = &kinds.files;
        } else if (line.startsWith("Rss:") && current) {
            *current += line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024;
        }
    }
    return kinds;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(5);
    }
    return true;
}

// Lets the event loop run for a while, as an idle application would.
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    waitUntil([&] { return timer.elapsed() >= ms; }, ms + 1000);
}

} // namespace

int main(int argc, char** argv)
{
    bench::startAsTheApplication();
    // Settings, data and caches of a fresh user, never the caller's own.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/ostrel-bench-XXXXXX"));
    const QByteArray root = home.path().toUtf8();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QByteArray folder = root + "/" + name;
        QDir().mkpath(QString::fromUtf8(folder));
        ::setenv(name, folder.constData(), 1);
    }
    ::setenv("HOME", root.constData(), 1);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrel"));
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    const QString package =
        bench::makeGeneratedProject(QDir(home.path()), QSize(1920, 1080), seconds, {"-preset", "veryfast"});
    if (package.isEmpty())
        return 1;

    GlDriverWarmup::start();
    AppSettings::registerDefaults();
    auto delivery = std::make_shared<FileDelivery>();
    delivery->target = home.filePath(QStringLiteral("Export.mp4"));
    EditorView::installExportDelivery(delivery);
    AppServices services([] { return std::make_unique<NoCapture>(); }, [] { return std::optional<QString>(); });
    AppServices::setShared(&services);
    services.launcher().show();
    settle(3000);
    const double start = resident().now;
    std::printf("shell memory: %d s 1920x1080 60 fps recording, open -> export MP4 1080p -> close, 3 times\n", seconds);
    std::printf("launcher at start: %.0f MiB resident (heap: %.0f MiB used, %.0f MiB held)\n", start, heap().used,
                heap().held);

    const ResidentKinds startKinds = residentKinds();
    std::printf("         resident: main heap %.0f, other anonymous %.0f, shared %.0f, files %.0f MiB\n",
                startKinds.mainHeap, startKinds.anonymous, startKinds.shared, startKinds.files);

    double afterClose = start;
    for (int round = 1; round <= 3; ++round) {
        resetPeak();
        const Recording recording = ProjectPackage::recording(package);
        services.editorWindow().open(recording);
        EditorView* view = nullptr;
        if (!waitUntil(
                [&] {
                    const auto& tabs = services.editorWindow().tabsModel().tabs();
                    view = tabs.isEmpty() ? nullptr : services.editorWindow().root()->editorView(tabs.front().id);
                    return view && view->isLoaded();
                },
                60000)) {
            std::fprintf(stderr, "the tab did not load\n");
            return 1;
        }
        view->toolbar()->exportButton()->click();
        ExportPanel* sheet = view->exportSheet();
        if (!sheet) {
            std::fprintf(stderr, "no export sheet\n");
            return 1;
        }
        sheet->chooseContainer(ExportContainer::Mp4);
        sheet->chooseResolution(1080);
        sheet->chooseDestination(ExportDestination::File);
        QElapsedTimer exporting;
        exporting.start();
        sheet->pressPrimary();
        if (!waitUntil([&] { return !view->exportRun().busy() && !view->exportSheet(); }, 600000)
            || view->exportRun().errorMessage()) {
            std::fprintf(stderr, "the export failed: %s\n",
                         qPrintable(view->exportRun().errorMessage().value_or(QStringLiteral("timed out"))));
            return 1;
        }
        const double exportSeconds = exporting.elapsed() / 1000.0;
        const double peak = resident().peak;
        const QUuid tab = services.editorWindow().tabsModel().tabs().front().id;
        if (!services.editorWindow().requestClose(tab)
            || !waitUntil([&] { return services.editorRegistry().entries().isEmpty(); }, 30000)) {
            std::fprintf(stderr, "the tab did not close\n");
            return 1;
        }
        settle(3000);
        afterClose = resident().now;
        std::printf("round %d: export %.1f s, peak %.0f MiB, after closing every tab %.0f MiB (heap: %.0f MiB used, "
                    "%.0f MiB held)\n",
                    round, exportSeconds, peak, afterClose, heap().used, heap().held);
        const ResidentKinds kinds = residentKinds();
        std::printf("         resident: main heap %.0f, other anonymous %.0f, shared %.0f, files %.0f MiB\n",
                    kinds.mainHeap, kinds.anonymous, kinds.shared, kinds.files);
        QFile::remove(delivery->target);
    }
    std::printf("after the last close: %+.0f MiB from the launcher at start\n", afterClose - start);
    services.launcher().hide();
    EditorView::installExportDelivery(nullptr);
    AppServices::setShared(nullptr);
    return 0;
}
