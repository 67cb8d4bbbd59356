#pragma once
// A click on a window that a modal window blocks (the editor under its
// export sheet, any window under a question box) makes the window manager
// give that window the keyboard, where the toolkit then drops every key:
// the app's shortcuts (Quit among them) would do nothing until the user
// clicked the modal window. This hands the keyboard straight back to the
// modal window that blocks it. One per application; main thread only.

#include <QObject>

class QWindow;

namespace ostrel {

class BlockedWindowFocus : public QObject {
    Q_OBJECT
public:
    explicit BlockedWindowFocus(QObject* parent = nullptr);

private:
    void focusChanged(QWindow* window);
};

} // namespace ostrel
