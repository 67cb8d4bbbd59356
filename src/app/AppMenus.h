#pragma once
// The menus of every shell window: "Ostrel" (About, Check for Updates…,
// Settings…, Quit), "File" (with "Open recent", filled each time it opens)
// and "Edit" (undo and redo of the selected editor tab). One set of
// commands is shared by all windows; their state is checked before a menu
// opens and whenever the active window or the tabs change. Their keys work
// in every window with the menus and in the sheets over it.

#include <QObject>
#include <QStringList>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;

namespace ostrel {

class AppDelegate;
class AppServices;

class AppMenus : public QObject {
    Q_OBJECT
public:
    AppMenus(AppServices& services, AppDelegate& delegate, QObject* parent = nullptr);

    // Gives the window its menu bar (once).
    void install(QMainWindow* window);
    // Enables, disables and retitles the commands for the current state.
    void validate();
    // Gives the commands' keys to the active window when it is a sheet over
    // a window with these menus, and the Quit key to any other window of
    // ours without them.
    void reachActiveWindow();
    // Fills an "Open recent" menu: up to 10 existing project packages, then
    // "Clear menu"; or "No recent projects".
    void populateRecent(QMenu* menu);
    // The project packages "Open recent" lists, most recent first.
    static QStringList recentProjects();

    QAction* action(const QString& objectName) const;
    static constexpr int recentLimit = 10;

private:
    QAction* make(const QString& name, const QString& text, const QKeySequence& shortcut);
    void closeTab();
    void importPresets();

    AppServices& services_;
    AppDelegate& delegate_;
    QList<QAction*> actions_;
};

} // namespace ostrel
