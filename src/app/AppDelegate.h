#pragma once
// The application's life: what shows at launch (unsaved recordings in tabs,
// else the launcher, unless files were opened), reopening, files handed over
// by the desktop or a later launch, the menus' commands, and quitting, which
// always goes through the quit guard. Main thread only.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QWidget;

class QSessionManager;

namespace ostrel {

class AppMenus;
class AppServices;
class AppTray;
class HidingWindow;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(AppServices& services, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Dark look, menus for every shell window, the tray, then (on the next
    // turn of the event loop) the first windows. files: the launch's own.
    void launch(const QStringList& files);
    // A second launch without files, or a click on the tray icon.
    void reopen();
    // Project packages open in tabs, preset files go to every editor tab;
    // other files are ignored.
    void openFiles(const QStringList& paths);
    // From a later launch: its files, or a reopen when it had none.
    void handOver(const QStringList& paths);

    // Asks the quit guard; quits when it agrees. True when quitting, false
    // when the user kept the app (it then stays as it was, its windows
    // hidden during a capture, and the next request asks again).
    bool requestQuit();
    // The session manager wants to end the session: a quit through the
    // guard where the session lets the app ask (a Cancel calls the logout
    // off), else the unsaved recordings' edits are kept for the next start.
    void commitData(QSessionManager& manager);
    // Told to end from outside (a termination signal): quits without
    // asking, the unsaved recordings' edits kept beside them, once a
    // running recording has been stopped and kept (within
    // terminationStopLimitMs) and every export has stopped and removed its
    // unfinished file. Told again meanwhile, it quits at once.
    void terminate();
    static constexpr int terminationStopLimitMs = 8000;

    bool openedFile() const { return openedFile_; }
    AppMenus& menus() const { return *menus_; }
    AppTray* tray() const { return tray_; }

    // Whether any of the shell's windows is on screen.
    static bool anyWindowVisible();
    // The shell's windows on screen.
    static QList<QPointer<QWidget>> shownWindows();

private:
    void deferredOpening();
    void windowClosed();
    // The capture bar is up or a recording runs.
    bool capturing() const;
    // Ends the app once the guard has agreed: every window closes, the tray
    // icon goes and the event loop returns.
    void quit();
    void install(HidingWindow* window);

    AppServices& services_;
    AppMenus* menus_ = nullptr;
    AppTray* tray_ = nullptr;
    bool openedFile_ = false;
    bool asking_ = false;
    bool quitting_ = false;
    bool terminating_ = false;
};

} // namespace ostrel
