/*
 * Builds one set of QAction commands in the constructor and puts the same objects into the menu
 * bar of a window given to install(), so a new text or enabled state shows wherever they are used.
 * Most commands call the services, the delegate or a window directly, while saving and exporting
 * go out as signals of AppNotifications. validate() brings texts and enabled states up to date,
 * and reachActiveWindow() lends the keys to windows that have no such bar. Commands are looked up
 * by object name, so the names in install() and validate() must match those given to make().
 */
#include "app/AppMenus.h"

#include "app/AboutWindow.h"
#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "app/EditorTabsModel.h"
#include "app/EditorWindowController.h"
#include "app/SettingsWindow.h"
#include "app/WidgetSaveDialogs.h"
#include "chrome/SheetSetup.h"
#include "platform/desktop/AppNotifications.h"
#include "storage/ProjectPackage.h"
#include "storage/RecentDocuments.h"
#include "uikit/PaletteTintedIcon.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

#include <utility>

namespace ostrel {

// The commands are all made before validate() runs at the end, because it uses what action() finds
// without a null check. The editor window controller must already exist too, since its tabs model
// is connected here.
AppMenus::AppMenus(AppServices& services, AppDelegate& delegate, QObject* parent)
    : QObject(parent)
    , services_(services)
    , delegate_(delegate)
{
    // The lambdas below keep this plain pointer, so the services must outlive the menus.
    AppServices* s = &services_;
    // flow() makes the capture flow if this is its first use, so building the menus alone does not
    // create one.
    connect(make("newRecording", "New recording", QKeySequence::New), &QAction::triggered, this,
            [s] { s->flow().begin(); });
    connect(make("openProject", "Open project\u2026", QKeySequence::Open), &QAction::triggered, this,
            [s] { s->openProjectPanel(); });
    connect(make("openLatest", "Open latest project", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)),
            &QAction::triggered, this, [s] { s->openLatestProject(); });
    connect(make("closeTab", "Close tab", QKeySequence(Qt::CTRL | Qt::Key_W)), &QAction::triggered, this,
            &AppMenus::closeTab);
    // The three commands below are connected signal to signal: triggering one makes the hub emit
    // its own signal, and whoever listens there does the work.
    AppNotifications* hub = &AppNotifications::instance();
    connect(make("saveProject", "Save project", QKeySequence::Save), &QAction::triggered, hub,
            &AppNotifications::ostrelSaveProject);
    connect(make("saveProjectAs", "Save project as\u2026", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)),
            &QAction::triggered, hub, &AppNotifications::ostrelSaveProjectAs);
    connect(make("export", "Export\u2026", QKeySequence(Qt::CTRL | Qt::Key_E)), &QAction::triggered, hub,
            &AppNotifications::ostrelExport);
    connect(make("importPreset", "Import preset\u2026", {}), &QAction::triggered, this, &AppMenus::importPresets);
    connect(make("about", "About Ostrel", {}), &QAction::triggered, this, [] { AboutWindow::show(); });
    connect(make("checkForUpdates", "Check for Updates\u2026", {}), &QAction::triggered, this,
            [] { AboutWindow::checkForUpdates(QApplication::activeWindow()); });
    connect(make("settings", "Settings\u2026", QKeySequence(Qt::CTRL | Qt::Key_Comma)), &QAction::triggered, this,
            [] { SettingsWindow::show(SettingsView::Category::General); });
    // Shown whatever the desktop's theme says about icons in menus.
    for (const auto& [name, symbol] : {std::pair{"checkForUpdates", "arrow.triangle.2.circlepath"},
                                       std::pair{"settings", "gearshape"}}) {
        // action() returns null for an unknown name, so this loop has to stay below the make()
        // calls for both names.
        action(QString::fromLatin1(name))->setIcon(PaletteTintedIcon::make(QString::fromLatin1(symbol)));
        action(QString::fromLatin1(name))->setIconVisibleInMenu(true);
    }
    // Spelled out: the standard Quit key is empty under platform themes
    // that bind none, and Ctrl+Q is this app's on every desktop.
    QAction* quit = make("quit", "Quit Ostrel", QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The role lets a platform with an application menu of its own, such as macOS, move the
    // command there.
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, [this] { delegate_.requestQuit(); });

    connect(qApp, &QApplication::focusWindowChanged, this, &AppMenus::validate);
    connect(qApp, &QApplication::focusWindowChanged, this, &AppMenus::reachActiveWindow);
    connect(&services_.editorWindow().tabsModel(), &EditorTabsModel::tabsChanged, this, &AppMenus::validate);
    validate();
}

// The action is a child of this object, so it outlives any window that shows it. Being in actions_
// makes it findable by action() and also puts it among the keys that reachActiveWindow() gives to
// sheets.
QAction* AppMenus::make(const QString& name, const QString& text, const QKeySequence& shortcut)
{
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    actions_.append(action);
    return action;
}

// Searches by object name and returns null when nothing matches; the callers in this class use the
// result unchecked, so a renamed command must be renamed there as well.
QAction* AppMenus::action(const QString& objectName) const
{
    for (QAction* action : actions_) {
        if (action->objectName() == objectName)
            return action;
    }
    return nullptr;
}

void AppMenus::install(QMainWindow* window)
{
    // The property marks a window that already has its menus, so a second call adds no second set.
    // reachActiveWindow() reads the same mark to tell these windows from others.
    if (window->property("ostrelMenus").toBool())
        return;
    window->setProperty("ostrelMenus", true);
    QMenuBar* bar = window->menuBar();

    QMenu* app = bar->addMenu(QStringLiteral("Ostrel"));
    app->addAction(action("about"));
    app->addAction(action("checkForUpdates"));
    app->addSeparator();
    app->addAction(action("settings"));
    app->addSeparator();
    app->addAction(action("quit"));

    QMenu* file = bar->addMenu(QStringLiteral("File"));
    file->addAction(action("newRecording"));
    file->addSeparator();
    file->addAction(action("openProject"));
    file->addAction(action("openLatest"));
    QMenu* recent = file->addMenu(QStringLiteral("Open recent"));
    recent->setObjectName("openRecent");
    // The submenu stays empty until it is about to show, and is then filled afresh, so projects
    // saved or removed since the last time are taken into account.
    connect(recent, &QMenu::aboutToShow, this, [this, recent] { populateRecent(recent); });
    file->addSeparator();
    file->addAction(action("closeTab"));
    file->addAction(action("saveProject"));
    file->addAction(action("saveProjectAs"));
    file->addAction(action("export"));
    file->addSeparator();
    file->addAction(action("importPreset"));
    // Catches changes that come with neither a focus change nor a tab change.
    connect(file, &QMenu::aboutToShow, this, &AppMenus::validate);

    QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
    // The undo group's actions follow whichever stack is active in it. They are made anew for each
    // window and owned by its Edit menu, so they are not in actions_: action() does not find them,
    // and sheets do not get their keys from reachActiveWindow().
    QUndoGroup& undo = services_.editorWindow().undoGroup();
    QAction* undoAction = undo.createUndoAction(edit, QStringLiteral("Undo"));
    undoAction->setShortcut(QKeySequence::Undo);
    QAction* redoAction = undo.createRedoAction(edit, QStringLiteral("Redo"));
    redoAction->setShortcut(QKeySequence::Redo);
    edit->addAction(undoAction);
    edit->addAction(redoAction);
}

void AppMenus::validate()
{
    const QMainWindow* editor = services_.editorWindow().window();
    // The controller may have no window yet, and a hidden one counts as not shown: during a
    // capture that hides the editor, saving and exporting are disabled.
    const bool editorShown = editor && editor->isVisible();
    for (const char* name : {"saveProject", "saveProjectAs", "export"})
        action(QString::fromLatin1(name))->setEnabled(editorShown);
    QAction* close = action("closeTab");
    close->setText(editorShown && !services_.editorWindow().tabsModel().tabs().isEmpty()
                       ? QStringLiteral("Close tab")
                       : QStringLiteral("Close window"));
    // closeTab() has nothing to act on without an active window.
    close->setEnabled(QApplication::activeWindow() != nullptr);
}

void AppMenus::reachActiveWindow()
{
    // Qt matches a window's shortcuts only while that window is active, and
    // a sheet over it is a window of its own that takes the keys. The sheet
    // belongs to the window it stands over, so its menus' keys go on
    // working from it. Any other window of ours without the menus (the
    // capture bar, the selection overlay) gets the one key that belongs to
    // the whole application, Quit. Question boxes, modal to the whole
    // application, get none.
    QWidget* window = QApplication::activeWindow();
    if (!window || window->property("ostrelMenus").toBool() || window->windowModality() == Qt::ApplicationModal)
        return;
    // A sheet counts as standing over the menus when it is a dialog that is window modal or
    // carries the sheet property, and its parent lies in a marked window. The parent may be a
    // nested widget, so window() climbs to the top level, where install() set the mark.
    auto* sheet = qobject_cast<QDialog*>(window);
    const bool overMenus = sheet && (sheet->windowModality() == Qt::WindowModal || sheet->property(sheetProperty).toBool())
        && sheet->parentWidget()
        && sheet->parentWidget()->window()->property("ostrelMenus").toBool();
    const QList<QAction*> keys = overMenus ? actions_ : QList<QAction*>{action(QStringLiteral("quit"))};
    for (QAction* key : keys) {
        // The same window comes back here whenever it regains the focus, so only actions it does
        // not have yet are added.
        if (!window->actions().contains(key))
            window->addAction(key);
    }
}

// Keeps the order of the stored paths and drops those with another extension or no longer on disk.
// The suffix is lowercased first, so an extension in capitals matches as well.
QStringList AppMenus::recentProjects()
{
    QStringList projects;
    for (const QString& path : RecentDocuments::paths()) {
        if (QFileInfo(path).suffix().toLower() == ProjectPackage::extension && QFileInfo::exists(path))
            projects.append(path);
    }
    return projects;
}

void AppMenus::populateRecent(QMenu* menu)
{
    // clear() also deletes the entries the menu owns, and their connections go with them.
    menu->clear();
    QFileIconProvider icons;
    // The limit applies after the filtering: of 12 stored paths with 3 missing, the other 9 are
    // listed, and of 15 that all exist, the first 10.
    for (const QString& path : recentProjects().mid(0, recentLimit)) {
        QAction* item = menu->addAction(icons.icon(QFileInfo(path)), QFileInfo(path).completeBaseName());
        AppServices* s = &services_;
        // The path is captured by value, because the list it comes from is gone when the entry is
        // clicked.
        connect(item, &QAction::triggered, this,
                [s, path] { s->editorWindow().open(ProjectPackage::recording(path)); });
    }
    // Still empty here means that no project was listed, so the disabled note takes the place of
    // "Clear menu".
    if (!menu->isEmpty()) {
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("Clear menu")), &QAction::triggered, this,
                [] { RecentDocuments::clear(); });
    } else {
        menu->addAction(QStringLiteral("No recent projects"))->setEnabled(false);
    }
}

void AppMenus::closeTab()
{
    EditorWindowController& editor = services_.editorWindow();
    QWidget* active = QApplication::activeWindow();
    const auto tab = editor.tabsModel().selectedTab();
    // Only when the editor window itself is active does the command mean a tab. It asks the
    // controller by the tab's id instead of closing the window, which would concern the other tabs
    // too.
    if (editor.window() && active == editor.window() && tab) {
        editor.requestClose(tab->id);
        return;
    }
    // Reached for any other active window, and for the editor window when no tab is selected.
    if (active)
        active->close();
}

void AppMenus::importPresets()
{
    // One signal goes out per chosen file; an empty choice sends none.
    for (const QString& path : WidgetSaveDialogs::choosePresetFiles())
        emit AppNotifications::instance().ostrelImportPreset(path);
}

} // namespace ostrel

#include "moc_AppMenus.cpp"
