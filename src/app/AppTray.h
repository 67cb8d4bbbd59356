#pragma once
// The tray icon with the menu of the macOS-style menu-bar extra: "New
// recording", "Open latest project", "Open project…" and "Quit Ostrel".
// A click on the icon reopens Ostrel. Where the desktop has no tray, the
// windows' own menus carry the same commands.

#include <QObject>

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

private:
    QMenu* menu_ = nullptr;
    QSystemTrayIcon* icon_ = nullptr;
};

} // namespace ostrel
