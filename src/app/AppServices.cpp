/*
 * Owns the store, the registry of editors, the two window controllers and the capture flow, and
 * connects the flow to the windows. The constructor makes everything but the flow, which waits for
 * the first call of flow(). The flow reports back through closures set there, which open a
 * recording, hide or show windows, or pass its state on as signals. Projects from the open panel
 * and the latest one both end in the editor controller's open().
 */
#include "app/AppServices.h"

#include "app/EditorRegistry.h"
#include "app/EditorTabsModel.h"
#include "app/EditorWindowController.h"
#include "app/LauncherWindowController.h"
#include "storage/ProjectPackage.h"
#include "storage/ProjectSaver.h"
#include "storage/RecordingStore.h"

#include <QFileInfo>
#include <QMainWindow>

#include <QPointer>
#include <QWidget>

namespace ostrel {
namespace {

// Returns a reference, so setShared() and the destructor can write the pointer through it. It does
// not own the instance.
AppServices*& installed()
{
    static AppServices* services = nullptr;
    return services;
}

} // namespace

void bringForward(QWidget* window)
{
    if (!window)
        return;
    // A minimized window stays iconic through show(), raise() and an
    // activation: its state is cleared first, which maps it again (the
    // window manager then shows it where it was, maximized or not).
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    // Shown first, so that raising and activating act on a window that is on screen.
    window->show();
    window->raise();
    window->activateWindow();
}

AppServices::AppServices(FlowFactory flowFactory, ProjectChooser chooseProject, QObject* parent)
    : QObject(parent)
    , flowFactory_(std::move(flowFactory))
    , chooseProject_(std::move(chooseProject))
    , store_(std::make_unique<RecordingStore>())
    , registry_(std::make_unique<EditorRegistry>())
{
    store_->refresh();
    // Both controllers receive this object while it is still being built. The store and the
    // registry exist by now, but the launcher's constructor must not use editorWindow(), which is
    // still null.
    launcher_ = std::make_unique<LauncherWindowController>(*this);
    editorWindow_ = std::make_unique<EditorWindowController>(*this);
    // A save never replaces a package that a tab shows.
    ProjectSaver::setOpenCheck([tabs = &editorWindow_->tabsModel()](const QString& packagePath) {
        // The check holds a plain pointer to the tabs model, so it must be removed before the
        // editor controller goes.
        return tabs->tabShowing(packagePath).has_value();
    });
}

AppServices::~AppServices()
{
    // Another instance may have been installed since; that one stays in place.
    if (installed() == this)
        installed() = nullptr;
    ProjectSaver::setOpenCheck({});
    // Windows (and the editors in them) go before the registry they use.
    editorWindow_.reset();
    launcher_.reset();
}

AppServices* AppServices::shared()
{
    return installed();
}

void AppServices::setShared(AppServices* services)
{
    installed() = services;
}

CaptureFlow& AppServices::flow()
{
    // The factory runs once and must return a flow, as the result is used at once. The closures
    // hold a guarded pointer, so a call after the services are gone does nothing or returns false.
    if (!flow_) {
        flow_ = flowFactory_();
        QPointer<AppServices> self(this);
        flow_->openEditor = [self](const Recording& recording) {
            if (!self || self->editorWindow().open(recording))
                return;
            // A recording that cannot be opened has been told about; the
            // windows the capture put away come back.
            if (self)
                self->showEditorOrLauncher();
        };
        flow_->hideEditor = [self] {
            if (!self)
                return;
            // Hidden, not closed, so the tabs stay and showEditorOrLauncher() can bring them back.
            // Either window may not exist yet.
            if (QWidget* window = self->editorWindow().window())
                window->hide();
            if (QWidget* window = self->launcher().window())
                window->hide();
        };
        flow_->statusChanged = [self](bool recording, const QString& elapsed) {
            if (self)
                emit self->recordingStatusChanged(recording, elapsed);
        };
        flow_->capturingChanged = [self](bool capturing) {
            if (self)
                emit self->capturingChanged(capturing);
        };
        // The member is read at the time of the call, so the delegate may set it after the flow
        // was made. Until then the answer is false, meaning the app is not quitting.
        flow_->requestQuit = [self] { return self && self->requestQuit && self->requestQuit(); };
        flow_->showEditorIfAvailable = [self] {
            if (!self)
                return false;
            self->showEditorOrLauncher();
            return true;
        };
    }
    return *flow_;
}

void AppServices::showEditorOrLauncher()
{
    if (!editorWindow_->tabsModel().tabs().isEmpty()) {
        // Tabs can exist without a window, so one is ensured before it is brought forward.
        editorWindow_->ensureWindow();
        bringForward(editorWindow_->window());
    } else {
        launcher_->show();
    }
}

void AppServices::openProjectPanel()
{
    if (!chooseProject_)
        return;
    const std::optional<QString> chosen = chooseProject_();
    // A cancelled panel and an empty path both leave everything as it is.
    if (!chosen || chosen->isEmpty())
        return;
    editorWindow_->open(ProjectPackage::recording(*chosen));
}

void AppServices::openLatestProject()
{
    // Read again first, so the choice rests on the current projects; the first entry is taken as
    // the latest.
    store_->refresh();
    if (!store_->recordings().isEmpty()) {
        editorWindow_->open(store_->recordings().first());
        return;
    }
    if (SaveDialogs* dialogs = ProjectSaver::dialogs())
        dialogs->tell(QStringLiteral("There is no recent project to open"),
                      QStringLiteral("Projects you save or open appear here. Record something and save it, or "
                                     "choose Open project\u2026"));
}

} // namespace ostrel

#include "moc_AppServices.cpp"
