#pragma once
// The launcher window: the start page in a window of its own, shown when no
// editor tab is open. Created on first use and kept; closing only hides it.

#include <QPointer>

#include <functional>

class QMainWindow;
class QWidget;

namespace ostrel {

class AppServices;
class LauncherView;

class LauncherWindowController {
public:
    explicit LauncherWindowController(AppServices& services);
    ~LauncherWindowController();

    void ensureWindow();
    // 960 × 600 content, centred; a window already that size stays put.
    void applySize();
    // ensureWindow(), applySize(), then to the front with the keyboard.
    void show();
    void hide();

    QMainWindow* window() const { return window_; }
    LauncherView* view() const { return view_; }

    static constexpr int contentWidth = 960;
    static constexpr int contentHeight = 600;

private:
    AppServices& services_;
    QPointer<QMainWindow> window_;
    LauncherView* view_ = nullptr;
    bool sized_ = false;
};

} // namespace ostrel
