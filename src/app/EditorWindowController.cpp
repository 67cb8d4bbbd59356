/*
 * Runs the editor window: creates it on first use, opens recordings as tabs, and asks about
 * unsaved work before a tab closes. The tabs model holds the state; both of its signals lead to
 * tabsChanged, which brings the undo group and window title in line and swaps the window for the
 * launcher when the last tab is gone. open refuses recordings that cannot be edited before it
 * touches the window or the tabs. The window is hidden rather than deleted until the destructor
 * runs.
 */
#include "app/EditorWindowController.h"

#include "app/AppServices.h"
#include "canvas/EditorModelProject.h"
#include "app/EditorRegistry.h"
#include "app/EditorTabsModel.h"
#include "app/EditorTabsRoot.h"
#include "app/HidingWindow.h"
#include "app/LauncherWindowController.h"
#include "app/ShellColors.h"
#include "platform/media/EmptyStream.h"
#include "platform/media/player/PlayerError.h"
#include "platform/memory/FreedMemory.h"
#include "editor/EditorModel.h"
#include "storage/ProjectPackage.h"
#include "storage/ProjectSaver.h"
#include "storage/RecentDocuments.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace ostrel {

EditorWindowController::EditorWindowController(AppServices& services)
    : services_(services)
    , tabsModel_(std::make_unique<EditorTabsModel>())
{
    undoGroup_.addStack(&fallbackUndoStack_);
    undoGroup_.setActiveStack(&fallbackUndoStack_);
    // Connected before any window exists, so this slot runs ahead of EditorTabsRoot's: a closed
    // tab's undo stack leaves the group before its view is deleted.
    connect(tabsModel_.get(), &EditorTabsModel::tabsChanged, this, &EditorWindowController::tabsChanged);
    connect(tabsModel_.get(), &EditorTabsModel::selectionChanged, this, &EditorWindowController::tabsChanged);
    releaseFreedMemory_.setSingleShot(true);
    releaseFreedMemory_.setInterval(releaseDelayMs);
    connect(&releaseFreedMemory_, &QTimer::timeout, this, [this] {
        // A tab may have been opened during the delay; nothing stops the timer then, so the check
        // is made here.
        if (!tabsModel_->tabs().isEmpty())
            return;
        FreedMemory::release();
        emit freedMemoryReleased();
    });
}

EditorWindowController::~EditorWindowController()
{
    // The window's content refers to tabsModel_ and calls back into this object, so it must go
    // before the members do.
    delete window_;
}

QUndoStack* EditorWindowController::activeUndoStack() const
{
    const auto tab = tabsModel_->selectedTab();
    return tab ? tab->undoStack.get() : const_cast<QUndoStack*>(&fallbackUndoStack_);
}

QSize EditorWindowController::initialSize(const std::optional<QRect>& available)
{
    if (!available)
        return {1392, 828};
    // Leaves a margin and caps the size: 1920 × 1040 gives 1560 × 968, as the width hits its cap
    // and the height is 1040 - 72.
    return {std::min(available->width() - 48, 1560), std::min(available->height() - 72, 980)};
}

void EditorWindowController::ensureWindow()
{
    if (window_)
        return;
    auto* window = new HidingWindow;
    window->setObjectName("editorWindow");
    window->setWindowTitle(title());
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, shell::panelSurface());
    window->setPalette(palette);
    AppServices* services = &services_;
    // The actions are matched by position; the first two have the same type, so swapping them
    // would still compile.
    root_ = new EditorTabsRoot(*tabsModel_, services_.editorRegistry(), services_.store(),
                               {[services] { services->flow().begin(); }, [services] { services->openProjectPanel(); },
                                [this](const QUuid& id) { requestClose(id); },
                                [this](const Recording& recording) { open(recording); }},
                               window);
    window->setCentralWidget(root_);
    window->setMinimumSize(1000, 640);
    QScreen* screen = QGuiApplication::primaryScreen();
    const std::optional<QRect> available = screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt;
    window->resize(initialSize(available));
    if (available) {
        // Uses the size after the resize, which the minimum can raise: 1024 × 700 available gives
        // 976 × 628, held to 1000 × 640.
        QRect frame(QPoint(0, 0), window->size());
        frame.moveCenter(available->center());
        window->move(frame.topLeft());
    }
    window_ = window;
    emit services_.windowCreated(window);
}

QString EditorWindowController::title() const
{
    const auto tab = tabsModel_->selectedTab();
    if (!tab || !tab->recording)
        return QStringLiteral("Ostrel");
    return tab->title();
}

void EditorWindowController::tabsChanged()
{
    // Every tab's stack joins the group once; the selected one leads.
    for (const EditorTabsModel::Tab& tab : tabsModel_->tabs()) {
        if (!undoGroup_.stacks().contains(tab.undoStack.get()))
            undoGroup_.addStack(tab.undoStack.get());
    }
    // stacks() returns a copy, so removing inside the loop is allowed. requestClose holds a copy
    // of the tab it closes, which keeps that tab's stack alive and in the group until it is
    // removed here.
    for (QUndoStack* stack : undoGroup_.stacks()) {
        const bool open = stack == &fallbackUndoStack_
            || std::any_of(tabsModel_->tabs().begin(), tabsModel_->tabs().end(),
                           [stack](const EditorTabsModel::Tab& tab) { return tab.undoStack.get() == stack; });
        if (!open)
            undoGroup_.removeStack(stack);
    }
    // Follows the removals, since removing the active stack leaves the group with none.
    undoGroup_.setActiveStack(activeUndoStack());

    if (window_ && window_->windowTitle() != title())
        window_->setWindowTitle(title());
    // Closing the last tab can send two signals; the second must not restart the delay.
    if (tabsModel_->tabs().isEmpty() && !releaseFreedMemory_.isActive())
        releaseFreedMemory_.start();
    // Once the window is hidden, a second call skips this, so the launcher is shown once.
    if (tabsModel_->tabs().isEmpty() && window_ && window_->isVisible()) {
        window_->hide();
        services_.launcher().show();
    }
}

bool EditorWindowController::open(const Recording& recording)
{
    if (recording.projectPath) {
        if (const std::optional<QString> problem = ProjectPackage::openProblem(*recording.projectPath)) {
            tellCannotOpen(*recording.projectPath, *problem);
            return false;
        }
    }
    // A recording killed before its first picture reached the disk, or a
    // movie of sound only, has nothing to edit: the user hears why, and its
    // files stay as they are.
    if (const std::optional<media::MissingPictures> missing = media::missingPictures(recording.moviePath)) {
        if (SaveDialogs* dialogs = ProjectSaver::dialogs())
            dialogs->tell(QStringLiteral("The video of \u201C%1\u201D could not be opened")
                              .arg(ProjectSaver::displayName(recording)),
                          *missing == media::MissingPictures::stream
                              ? media::noPictureStreamText()
                              : player::message(player::PlayerError::noPictures));
        return false;
    }
    if (recording.projectPath)
        RecentDocuments::add(*recording.projectPath);
    ensureWindow();
    tabsModel_->openOrSelect(recording);
    services_.launcher().hide();
    bringForward(window_);
    return true;
}

void EditorWindowController::tellCannotOpen(const QString& path, const QString& reason)
{
    if (SaveDialogs* dialogs = ProjectSaver::dialogs())
        dialogs->tell(QStringLiteral("\u201C%1\u201D could not be opened").arg(QFileInfo(path).fileName()), reason);
}

void EditorWindowController::reveal(const QString& recordingID)
{
    if (const auto tab = tabsModel_->tabShowing(recordingID))
        tabsModel_->select(tab->id);
    ensureWindow();
    bringForward(window_);
}

bool EditorWindowController::requestClose(const QUuid& tabID)
{
    // A copy that shares the undo stack, which therefore outlives the tab and its view until this
    // function returns.
    const auto tab = tabsModel_->tab(tabID);
    if (!tab)
        return false;
    if (!tab->recording) {
        tabsModel_->close(tabID);
        return true;
    }
    const EditorRegistry::Entry* entry = services_.editorRegistry().find(tab->recording->id());
    // Without a registered, living editor there is nothing to save from, so the tab closes
    // unasked.
    if (!entry || !entry->editor) {
        tabsModel_->close(tabID);
        return true;
    }
    EditorModel& editor = *entry->editor;
    const Recording recording = *tab->recording;
    const QString name = ProjectSaver::displayName(recording);
    EditorModelProject project(editor);
    // Never saved as a project: the question comes even without edits, and Discard trashes the
    // recording itself. Selecting the tab first shows the user what is being asked about.
    if (editor.projectPath.isEmpty()) {
        tabsModel_->select(tabID);
        switch (ProjectSaver::askUnsavedChoice(name)) {
        case SaveChoice::Save:
            if (!ProjectSaver::saveInteractively(project, recording))
                return false;
            break;
        case SaveChoice::Discard:
            ProjectSaver::trashRecording(recording);
            break;
        case SaveChoice::Cancel:
            return false;
        }
        tabsModel_->close(tabID);
        return true;
    }
    if (!EditorModelProject::hasUnsavedWork(editor)) {
        tabsModel_->close(tabID);
        return true;
    }
    tabsModel_->select(tabID);
    switch (ProjectSaver::askSaveChoice(name)) {
    case SaveChoice::Save:
        if (!ProjectSaver::saveInteractively(project, recording))
            return false;
        break;
    case SaveChoice::Discard:
        // Nothing is written or removed here: the package on disk stays as it is and only the open
        // changes are dropped.
        break;
    case SaveChoice::Cancel:
        return false;
    }
    tabsModel_->close(tabID);
    return true;
}

} // namespace ostrel

#include "moc_EditorWindowController.cpp"
