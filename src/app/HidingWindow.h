#pragma once
// A main window that only hides when the user closes it, so it comes back
// as it was; afterClose runs once it is hidden (the shell checks whether a
// window is left and quits through the guard when none is).

#include <QCloseEvent>
#include <QMainWindow>

#include <functional>

namespace ostrel {

class HidingWindow : public QMainWindow {
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;
    std::function<void()> afterClose;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        hide();
        if (afterClose)
            afterClose();
    }
};

} // namespace ostrel
