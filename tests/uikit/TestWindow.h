#pragma once
// A shown, active top-level window that lays controls out in a column, for
// widget tests that click, type and take focus.

#include <QVBoxLayout>
#include <QWidget>

namespace ostrel {

class TestWindow : public QWidget {
public:
    explicit TestWindow(int width = 320);
    // Adds a control to the column; it is laid out and shown at once.
    template <class Control>
    Control* add(Control* control)
    {
        column_->addWidget(control);
        settle();
        return control;
    }
    // Lets layout and show events run.
    void settle();

private:
    QVBoxLayout* column_;
};

// Runs the event loop until `condition` holds or a generous limit passes.
bool waitUntil(const std::function<bool()>& condition);

} // namespace ostrel
