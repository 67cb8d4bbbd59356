#pragma once
// The tray icon with the menu of the macOS-style menu-bar extra: "New
// recording", "Open latest project", "Open project…" and "Quit Ostrel".
// A click on the icon reopens Ostrel. While a recording runs the icon turns
// into a stop symbol that stops the recording when clicked, and the menu
// carries "Stop recording" with the elapsed time. Where the desktop has no
// tray, the windows' own menus and the capture bar carry the same commands.

#include <QIcon>
#include <QObject>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace ostrel {

class AppDelegate;
class AppServices;

class AppTray : public QObject {
    Q_OBJECT
public:
    AppTray(AppServices& services, AppDelegate& delegate, QObject* parent = nullptr);
    ~AppTray() override;

    QMenu* menu() const { return menu_; }
    QSystemTrayIcon* icon() const { return icon_; }
    QAction* stopAction() const { return stop_; }
    bool showsRecording() const { return recording_; }

    // The stop symbol the icon shows while recording.
    static QIcon stopIcon();

private:
    void showRecording(bool recording, const QString& elapsed);

    QMenu* menu_ = nullptr;
    QSystemTrayIcon* icon_ = nullptr;
    QAction* stop_ = nullptr;
    QIcon idleIcon_;
    bool recording_ = false;
};

} // namespace ostrel
