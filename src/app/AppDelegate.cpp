#include "app/AppDelegate.h"

#include "app/AboutWindow.h"
#include "app/AppMenus.h"
#include "app/AppServices.h"
#include "app/AppTray.h"
#include "app/BlockedWindowFocus.h"
#include "app/EditorTabsModel.h"
#include "app/EditorWindowController.h"
#include "app/HidingWindow.h"
#include "app/KeptEdits.h"
#include "app/LauncherWindowController.h"
#include "app/PicturelessRecordings.h"
#include "app/QuitGuard.h"
#include "app/ShellColors.h"
#include "export/RunningExports.h"
#include "platform/desktop/AppNotifications.h"
#include "storage/ProjectPackage.h"
#include "storage/RecordingStore.h"
#include "uikit/KitStyle.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

namespace ostrel {
namespace {

void applyDarkLook()
{
    qApp->setStyle(new KitStyle);
    QPalette palette;
    palette.setColor(QPalette::Window, shell::windowBackground());
    palette.setColor(QPalette::WindowText, shell::primaryText());
    palette.setColor(QPalette::Base, shell::panelSurface());
    palette.setColor(QPalette::AlternateBase, shell::controlFill());
    palette.setColor(QPalette::Text, shell::primaryText());
    palette.setColor(QPalette::Button, shell::controlFill());
    palette.setColor(QPalette::ButtonText, shell::primaryText());
    palette.setColor(QPalette::ToolTipBase, shell::controlFill());
    palette.setColor(QPalette::ToolTipText, shell::primaryText());
    palette.setColor(QPalette::PlaceholderText, shell::secondaryText());
    palette.setColor(QPalette::Highlight, shell::accent());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::Text, shell::secondaryText());
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, shell::secondaryText());
    palette.setColor(QPalette::Disabled, QPalette::WindowText, shell::secondaryText());
    qApp->setPalette(palette);
}

} // namespace

AppDelegate::AppDelegate(AppServices& services, QObject* parent)
    : QObject(parent)
    , services_(services)
{
    menus_ = new AppMenus(services_, *this, this);
    new BlockedWindowFocus(this);
    connect(&services_, &AppServices::windowCreated, this, &AppDelegate::install);
    services_.requestQuit = [this] { return requestQuit(); };
}

AppDelegate::~AppDelegate()
{
    services_.requestQuit = nullptr;
}

void AppDelegate::install(HidingWindow* window)
{
    menus_->install(window);
    QPointer<AppDelegate> self(this);
    window->afterClose = [self] {
        if (self)
            self->windowClosed();
    };
}

void AppDelegate::launch(const QStringList& files)
{
    applyDarkLook();
    // Windows only hide when closed; quitting is the guard's decision.
    QApplication::setQuitOnLastWindowClosed(false);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray_ = new AppTray(services_, *this, this);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &AppDelegate::commitData);
    if (!files.isEmpty())
        openFiles(files);
    QPointer<AppDelegate> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->deferredOpening();
    });
}

void AppDelegate::deferredOpening()
{
    // A recording without a picture is told about once, with a choice;
    // the rest go through the window's own opening, which turns away (with
    // a word) what holds nothing to edit.
    bool opened = false;
    for (const Recording& recording : RecordingStore::unsavedRecordings()) {
        if (!PicturelessRecordings::dealtWith(recording))
            opened = services_.editorWindow().open(recording) || opened;
    }
    if (!opened && !openedFile_)
        services_.launcher().show();
}

bool AppDelegate::anyWindowVisible()
{
    return !shownWindows().isEmpty();
}

QList<QPointer<QWidget>> AppDelegate::shownWindows()
{
    QList<QPointer<QWidget>> shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<HidingWindow*>(window) && window->isVisible())
            shown.append(window);
    }
    return shown;
}

void AppDelegate::reopen()
{
    if (anyWindowVisible()) {
        // Bring what is there forward, as a click on a running app does;
        // a window the user minimized comes back too.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<HidingWindow*>(window) && window->isVisible())
                bringForward(window);
        }
        return;
    }
    services_.showEditorOrLauncher();
}

void AppDelegate::openFiles(const QStringList& paths)
{
    openedFile_ = true;
    CaptureFlow& flow = services_.flow();
    if (!flow.isRecording())
        flow.hideCaptureBar();
    QStringList presets;
    for (const QString& path : paths) {
        const QString suffix = QFileInfo(path).suffix();
        if (suffix == ProjectPackage::extension)
            services_.editorWindow().open(ProjectPackage::recording(path));
        else if (suffix == QStringLiteral("ostrelpreset"))
            presets.append(path);
        else
            EditorWindowController::tellCannotOpen(
                path, QStringLiteral("Ostrel opens projects (folders whose names end in .ostrel) and presets "
                                     "(files whose names end in .ostrelpreset)."));
    }
    if (presets.isEmpty())
        return;
    services_.editorWindow().ensureWindow();
    bringForward(services_.editorWindow().window());
    for (const QString& preset : std::as_const(presets))
        emit AppNotifications::instance().ostrelImportPreset(preset);
}

void AppDelegate::handOver(const QStringList& paths)
{
    if (paths.isEmpty())
        reopen();
    else
        openFiles(paths);
}

bool AppDelegate::requestQuit()
{
    // The open question decides; a second request meanwhile (the tray while
    // the question shows) neither asks again nor counts as agreed.
    if (asking_)
        return false;
    if (quitting_)
        return true;
    asking_ = true;
    const QList<QPointer<QWidget>> shownBefore = shownWindows();
    const bool agreed = QuitGuard(services_).mayQuit();
    asking_ = false;
    if (quitting_)
        return true; // ended from outside while asking
    if (!agreed) {
        // The app stays reachable: a window comes back when none is shown,
        // except during a capture, where the windows are hidden on purpose
        // and the capture bar and the tray are the way back. A window the
        // questions brought up (an editor with unsaved work) steps aside
        // again, or a display recording started next would show it.
        if (capturing()) {
            for (const QPointer<QWidget>& window : shownWindows()) {
                if (window && !shownBefore.contains(window))
                    window->hide();
            }
        } else if (!anyWindowVisible()) {
            services_.showEditorOrLauncher();
        }
        return false;
    }
    quit();
    return true;
}

void AppDelegate::terminate()
{
    if (quitting_)
        return;
    // Told again while a recording is being stopped: that one ends at once.
    const bool again = terminating_;
    terminating_ = true;
    // Nobody can be asked. A running recording is stopped and kept whole
    // (movie, metadata, companions), as the stop key would, for the next
    // start; exports stop, and their unfinished files go with them; unsaved
    // recordings stay in their folder, their edits beside them.
    if (!again)
        KeptEdits::keepAll(services_.editorRegistry());
    QPointer<AppDelegate> self(this);
    const auto end = [self] {
        if (!self || self->quitting_)
            return;
        RunningExports::cancelAndWait();
        self->quit();
    };
    if (again || !services_.hasFlow()) {
        end();
        return;
    }
    // A stop that hangs must not keep the app from ending (the system that
    // asked gives a few seconds before it kills).
    QTimer::singleShot(terminationStopLimitMs, this, end);
    services_.flow().stopRecordingForExit(end);
}

bool AppDelegate::capturing() const
{
    return services_.hasFlow() && services_.flow().isActive();
}

void AppDelegate::quit()
{
    quitting_ = true;
    // The shell's windows refuse the toolkit's close (they only hide), and
    // one refused close calls a quit off; the guard has agreed, so they
    // close for real, the tray icon goes, and the event loop is told to
    // end whatever any other window answers.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* hiding = qobject_cast<HidingWindow*>(window))
            hiding->closeForGood();
    }
    if (tray_)
        tray_->icon()->hide();
    QApplication::closeAllWindows();
    // Only a running loop can be ended: outside one, exit() would instead
    // make every later loop (a dialog's among them) return at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

void AppDelegate::commitData(QSessionManager& manager)
{
    if (quitting_)
        return;
    // A logout that allows no questions ends the app without one: what
    // cannot be asked about is kept for the next start, as at a
    // termination signal.
    if (!manager.allowsInteraction()) {
        KeptEdits::keepAll(services_.editorRegistry());
        return;
    }
    // Otherwise it is a quit like Ctrl+Q: the same questions, and a Cancel
    // calls the logout off.
    const bool agreed = requestQuit();
    manager.release();
    if (!agreed)
        manager.cancel();
}

void AppDelegate::windowClosed()
{
    // With a tray Ostrel stays reachable; without one the last closed
    // window is the way to quit. During a capture the windows are hidden on
    // purpose and the capture bar is what is left.
    if (tray_ || anyWindowVisible() || capturing())
        return;
    requestQuit();
}

} // namespace ostrel

#include "moc_AppDelegate.cpp"
