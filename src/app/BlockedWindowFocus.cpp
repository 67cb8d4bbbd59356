#include "app/BlockedWindowFocus.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace ostrel {
namespace {

QWidget* widgetOf(QWindow* window)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window)
            return widget;
    }
    return nullptr;
}

// Whether `window` is `modal` itself or stands on it (a popup or a box it
// opened), which it does not block.
bool belongsTo(const QWidget* window, const QWidget* modal)
{
    for (const QWidget* w = window; w; w = w->parentWidget()) {
        if (w == modal)
            return true;
    }
    return false;
}

bool blocks(const QWidget* modal, const QWidget* window)
{
    if (belongsTo(window, modal))
        return false;
    if (modal->windowModality() == Qt::ApplicationModal)
        return true;
    // Window modal: it blocks the windows it stands over.
    for (const QWidget* over = modal->parentWidget(); over; over = over->parentWidget()) {
        if (over->window() == window)
            return true;
    }
    return false;
}

} // namespace

BlockedWindowFocus::BlockedWindowFocus(QObject* parent)
    : QObject(parent)
{
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &BlockedWindowFocus::focusChanged);
}

void BlockedWindowFocus::focusChanged(QWindow* window)
{
    QWidget* focused = window ? widgetOf(window) : nullptr;
    QWidget* modal = QApplication::activeModalWidget();
    if (!focused || !modal || !modal->isVisible() || !blocks(modal, focused))
        return;
    // After the window manager has finished with the click that moved the
    // focus, or it may take the focus back from the modal window.
    QPointer<QWidget> target(modal);
    QTimer::singleShot(0, modal, [target] {
        if (target && target->isVisible() && QApplication::activeModalWidget() == target)
            target->activateWindow();
    });
}

} // namespace ostrel

#include "moc_BlockedWindowFocus.cpp"
