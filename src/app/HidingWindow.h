#pragma once
// A main window that only hides when the user closes it, so it comes back
// as it was; afterClose runs once it is hidden (the shell checks whether a
// window is left and quits through the guard when none is). Once the app
// quits, closeForGood() closes it for real: a close refused then would make
// the toolkit call the quit off.

#include <QCloseEvent>
#include <QMainWindow>

#include <functional>

namespace ostrel {

class HidingWindow : public QMainWindow {
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;
    std::function<void()> afterClose;

    void closeForGood()
    {
        closingForGood_ = true;
        close();
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (closingForGood_) {
            QMainWindow::closeEvent(event);
            return;
        }
        event->ignore();
        hide();
        if (afterClose)
            afterClose();
    }

private:
    bool closingForGood_ = false;
};

} // namespace ostrel
