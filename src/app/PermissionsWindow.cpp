/*
 * Decides whether the permissions window is due, shows it and runs what was to follow. The window
 * and the continuation live in two function statics: show() fills both, and continueNow() hides
 * the window and empties the continuation. The window is reused, but its content and the model
 * behind it are built anew at each show(), so no status from an earlier showing is carried over.
 */
#include "app/PermissionsWindow.h"

#include "app/AppServices.h"
#include "app/PermissionsList.h"
#include "app/PermissionsModel.h"
#include "app/ShellColors.h"
#include "platform/desktop/AppSettings.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace ostrel {
namespace {

// The pointer turns null by itself if the window is destroyed, and show() then makes a new one.
QPointer<QWidget>& storedPermissionsWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// There is one slot, so a second show() before Continue replaces the earlier continuation.
std::function<void()>& pending()
{
    static std::function<void()> action;
    return action;
}

// The window's content, with a model of its own.
QWidget* primingView(QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName("permissionsPriming");
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(20, 44, 20, 20);
    column->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("Before you record"), view);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(
        QStringLiteral("color: %1; font-size: 16px; font-weight: 600;").arg(shell::css(shell::primaryText())));
    auto* text = new QLabel(QStringLiteral("Ostrel needs your permission to capture things.\n"
                                           "Grant what you plan to use. You can change this later\n"
                                           "in Ostrel Settings or your system's settings."),
                            view);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(shell::css(shell::secondaryText())));
    // Probing in the background keeps the window responsive while a probe blocks. The first probe
    // comes from the list when it is shown. The view is the parent, so each view has its own model
    // and takes it along when it is deleted.
    auto* model = new PermissionsModel({}, view, PermissionsModel::Probing::InBackground);
    auto* list = new PermissionsList(*model, view);
    auto* proceed = new QPushButton(QStringLiteral("Continue"), view);
    proceed->setObjectName("permissionsContinue");
    proceed->setFixedHeight(40);
    proceed->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                          " border-radius: 20px; font-weight: 500; }")
                               .arg(shell::css(shell::accent())));
    QObject::connect(proceed, &QPushButton::clicked, view, [] { PermissionsWindow::continueNow(); });
    // Continue is the window's default button, wherever the focus is.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), view);
        shortcut->setContext(Qt::WindowShortcut);
        // The keys go through the button's click, so keyboard and pointer end in the same
        // continueNow().
        QObject::connect(shortcut, &QShortcut::activated, proceed, &QPushButton::click);
    }
    column->addWidget(title);
    column->addSpacing(8);
    column->addWidget(text);
    column->addSpacing(20);
    column->addWidget(list);
    column->addStretch(1);
    column->addWidget(proceed);
    return view;
}

} // namespace

bool PermissionsWindow::shouldPrime()
{
    // Tested first, so that once the window has been shown no probe is made.
    if (AppSettings::boolValue(primedKey))
        return false;
    // Made without arguments, the model uses the installed probes on this thread and has its
    // statuses when the constructor returns. The caller therefore waits for one full round of
    // probes.
    PermissionsModel model;
    return model.screen() != PermissionsModel::Status::Granted
        || model.camera() == PermissionsModel::Status::NotDetermined
        || model.microphone() == PermissionsModel::Status::NotDetermined;
}

QWidget* PermissionsWindow::window()
{
    return storedPermissionsWindow();
}

void PermissionsWindow::show(std::function<void()> onContinue)
{
    // Written before anything is on screen, so the window counts as shown however the user leaves
    // it.
    AppSettings::setValue(primedKey, true);
    pending() = std::move(onContinue);
    if (!storedPermissionsWindow()) {
        auto* window = new HidingWindow;
        window->setObjectName("permissionsWindow");
        // A title and a close button: nothing to minimize or enlarge.
        window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                               | Qt::WindowCloseButtonHint);
        window->setWindowTitle(QStringLiteral("Ostrel Permissions"));
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, shell::windowBackground());
        window->setPalette(palette);
        storedPermissionsWindow() = window;
        if (AppServices* services = AppServices::shared())
            emit services->windowCreated(window);
    }
    auto* window = static_cast<HidingWindow*>(storedPermissionsWindow().data());
    // takeCentralWidget() hands the old view over to the caller, who has to delete it. On the
    // first showing there is none and the delete of null does nothing.
    delete window->takeCentralWidget();
    QWidget* view = primingView(window);
    window->setCentralWidget(view);
    view->show(); // at once, also in a window that is already on screen
    // A menu takes its height from the window, so it is added to keep 470 pixels for the content:
    // a menu 24 high gives 480 by 494, no menu 480 by 470.
    const int menu = window->menuWidget() ? window->menuWidget()->sizeHint().height() : 0;
    window->setFixedSize(480, 470 + menu);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), window->size());
        // The available geometry leaves out panels and docks, so the window is centred in the
        // space that is left.
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    bringForward(window);
}

void PermissionsWindow::continueNow()
{
    if (storedPermissionsWindow())
        storedPermissionsWindow()->hide();
    // Taken out of the slot before it runs, so the action may call show() and store a new
    // continuation without losing it, and a second Continue finds nothing to run.
    std::function<void()> action = std::move(pending());
    // A moved-from std::function may still hold something, so the slot is emptied explicitly.
    pending() = nullptr;
    if (action)
        action();
}

} // namespace ostrel
