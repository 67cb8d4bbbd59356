#pragma once
// Commits a field's edit when the user presses the left mouse button
// outside it. Armed only by a change of `active` to true (an initial true
// arms nothing) and disarmed by a change to false or by the view being
// hidden or destroyed. A press more than 4 px outside the view's rectangle,
// measured in the coordinates of whichever window received it, schedules
// `commit` for the next turn of the event loop; the press itself is always
// delivered. Main thread only.

#include <QObject>
#include <QPointer>
#include <Qt>

#include <functional>

class QWidget;

namespace ostrel {

class FClickOutsideCommit : public QObject {
    Q_OBJECT
public:
    static constexpr int margin = 4;

    FClickOutsideCommit(QWidget* view, bool active, std::function<void()> commit);
    ~FClickOutsideCommit() override;

    void setActive(bool active);
    // A press that took the keyboard from the edited field is judged by
    // where and with which button it landed, not by the focus it moved: the
    // field gets the keyboard back on the next turn unless the press
    // committed the edit. True when `reason` names such a press (the caller
    // then leaves its edit open).
    bool judgesFocusLoss(Qt::FocusReason reason, QWidget* field);
    bool active() const { return active_; }
    bool armed() const { return armed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arm();
    void disarm();

    QPointer<QWidget> view_;
    bool active_;
    bool armed_ = false;
    std::function<void()> commit_;
};

} // namespace ostrel
