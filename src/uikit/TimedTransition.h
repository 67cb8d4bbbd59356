#pragma once
// A number that moves to a new target over a fixed time along a timing
// curve, read from the AnimationClock. While it moves it emits changed()
// about 60 times a second so that its widget repaints. Main thread only.

#include <QEasingCurve>
#include <QObject>
#include <QTimer>

namespace ostrel {

class TimedTransition : public QObject {
    Q_OBJECT
public:
    // The kit's two curves: ease-in-out (hover feedback) and ease-out.
    static QEasingCurve easeInOut();
    static QEasingCurve easeOut();

    TimedTransition(int durationMs, QEasingCurve curve, double initial, QObject* parent = nullptr);

    double value() const;
    double target() const { return to_; }
    bool running() const;
    // Moves from the present value to `target`; without animation it jumps.
    void setTarget(double target, bool animated = true);

signals:
    void changed();

private:
    void tick();

    int durationMs_;
    QEasingCurve curve_;
    double from_;
    double to_;
    qint64 startMs_ = 0;
    QTimer frameTimer_;
};

} // namespace ostrel
