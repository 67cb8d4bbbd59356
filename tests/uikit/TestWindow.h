#pragma once
// A shown, active top-level window that lays controls out in a column, for
// widget tests that click, type and take focus.

#include "common/EventLoopWait.h"

#include <QVBoxLayout>
#include <QtGlobal>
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

// Puts a clock of its own under the kit's animations for its lifetime;
// they move only when the test moves nowMs.
struct ManualAnimationTime {
    qint64 nowMs = 1000;
    ManualAnimationTime();
    ~ManualAnimationTime();
};

using test::waitUntil;

} // namespace ostrel
