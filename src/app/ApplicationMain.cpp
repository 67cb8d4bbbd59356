#include "app/ApplicationMain.h"

#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "app/RecordingCaptureFlow.h"
#include "app/ShellButtons.h"
#include "app/SingleInstance.h"
#include "app/WidgetSaveDialogs.h"
#include "export/RunningExports.h"
#include "export/VideoExporter.h"
#include "platform/desktop/AppSettings.h"
#include "platform/desktop/TerminationSignals.h"
#include "platform/memory/FreedMemory.h"
#include "preview/GlDriverWarmup.h"
#include "storage/ProjectSaver.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>

extern "C" {
#include <libavutil/log.h>
}

namespace ostrel {

int runApplication(int argc, char** argv)
{
    FreedMemory::setUpAllocator();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrel"));
    QApplication::setApplicationVersion(QStringLiteral(OSTREL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("ostrel"));
    shell::ensureResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/ostrel/ostrel.svg")));

    QStringList files;
    for (const QString& argument : QApplication::arguments().mid(1)) {
        if (!argument.startsWith(QStringLiteral("--")))
            files.append(QDir::cleanPath(QFileInfo(argument).absoluteFilePath()));
    }

    SingleInstance instance;
    if (instance.handOver(files))
        return 0;
    instance.listen();
    // The one instance from here on: what exports that died with an earlier
    // run left goes before any export starts.
    VideoExporter::removeLeftovers();
    // The first editor tab would otherwise load the GL driver on the main
    // thread; the launcher shows meanwhile.
    GlDriverWarmup::start();
    // FFmpeg's informational lines and warnings (lines per GIF frame's
    // palette, each encoder's statistics) would flood a terminal; its errors
    // still show, and the app reports failures in its own words.
    av_log_set_level(AV_LOG_ERROR);

    AppSettings::registerDefaults();
    ProjectSaver::setDialogs(std::make_shared<WidgetSaveDialogs>());
    AppServices services(
        [] { return std::make_unique<RecordingCaptureFlow>(); },
        [] { return WidgetSaveDialogs::chooseProjectPackage(); });
    AppServices::setShared(&services);
    AppDelegate delegate(services);
    QObject::connect(&instance, &SingleInstance::filesReceived, &delegate, &AppDelegate::handOver);
    // From the moment the loop ends, a new launch (a relaunch among them)
    // must not hand its files to this process.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &instance, &SingleInstance::close);
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &delegate, &AppDelegate::terminate);
    delegate.launch(files);
    const int code = QApplication::exec();
    // However the loop ended (a session's end among the ways), no export
    // may still compose or write while the process goes.
    RunningExports::cancelAndWait();
    AppServices::setShared(nullptr);
    return code;
}

} // namespace ostrel
