/*
 * Builds one window on demand, fixes its size once and then only shows or hides it. The page
 * inside gets callbacks that go straight to the shared services. The window is announced through
 * windowCreated before applySize() measures it, so a menu added by a directly connected handler
 * counts towards its height.
 */
#include "app/LauncherWindowController.h"

#include "app/AppServices.h"
#include "app/EditorWindowController.h"
#include "app/HidingWindow.h"
#include "app/LauncherView.h"
#include "app/ShellColors.h"

#include <QGuiApplication>
#include <QScreen>

namespace ostrel {

LauncherWindowController::LauncherWindowController(AppServices& services)
    : services_(services)
{
}

LauncherWindowController::~LauncherWindowController()
{
    // The QPointer is null if the window is already gone, and deleting null does nothing. The view
    // goes with the window, its parent.
    delete window_;
}

void LauncherWindowController::ensureWindow()
{
    if (window_)
        return;
    auto* window = new HidingWindow;
    window->setObjectName("launcherWindow");
    window->setWindowTitle(QStringLiteral("Ostrel"));
    window->resize(440, 550);
    // The callbacks keep this pointer, so the services must outlive the window.
    AppServices* services = &services_;
    view_ = new LauncherView(
        services_.store(), [services] { services->flow().begin(); }, [services] { services->openProjectPanel(); },
        [services](const Recording& recording) { services->editorWindow().open(recording); }, window);
    window->setCentralWidget(view_);
    window_ = window;
    // A window created after an earlier one was destroyed must be sized and centred anew.
    sized_ = false;
    emit services_.windowCreated(window);
}

void LauncherWindowController::applySize()
{
    if (!window_)
        return;
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, shell::windowBackground());
    window_->setPalette(palette);
    // The window cannot be resized, so once sized it keeps where the user
    // put it.
    if (sized_)
        return;
    sized_ = true;
    // Added on top so that the content keeps its full height: a menu 24 high gives a window of 960
    // × 624.
    const int menuHeight = window_->menuWidget() ? window_->menuWidget()->sizeHint().height() : 0;
    window_->setFixedSize(contentWidth, contentHeight + menuHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The frame includes the title bar, and move() also places the frame's corner, so the
        // window is centred with its decoration.
        QRect frame = window_->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
}

void LauncherWindowController::show()
{
    ensureWindow();
    applySize();
    bringForward(window_);
}

void LauncherWindowController::hide()
{
    if (window_)
        window_->hide();
}

} // namespace ostrel
