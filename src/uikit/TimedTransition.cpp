/*
 * Derives the moving number from the clock each time it is asked for, so no per-frame value is
 * stored. setTarget() records the start value, end value and start time, and value() and running()
 * work from those three. The frame timer merely tells listeners to read again, and tick() stops it
 * once the time is up.
 */
#include "uikit/TimedTransition.h"

#include "uikit/AnimationClock.h"

#include <QPointF>

#include <algorithm>

namespace ostrel {

QEasingCurve TimedTransition::easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QEasingCurve TimedTransition::easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

// At least 1 ms, since value() divides by the duration.
TimedTransition::TimedTransition(int durationMs, QEasingCurve curve, double initial, QObject* parent)
    : QObject(parent)
    , durationMs_(std::max(1, durationMs))
    , curve_(std::move(curve))
    , from_(initial)
    , to_(initial)
{
    frameTimer_.setInterval(16);
    connect(&frameTimer_, &QTimer::timeout, this, &TimedTransition::tick);
}

bool TimedTransition::running() const
{
    return from_ != to_ && AnimationClock::nowMs() - startMs_ < durationMs_;
}

double TimedTransition::value() const
{
    const qint64 elapsed = AnimationClock::nowMs() - startMs_;
    if (from_ == to_ || elapsed >= durationMs_)
        return to_;
    // A clock reading before the start counts as progress 0.
    const double progress = curve_.valueForProgress(std::max<qint64>(0, elapsed) / double(durationMs_));
    return from_ + (to_ - from_) * progress;
}

void TimedTransition::setTarget(double target, bool animated)
{
    if (target == to_ && (animated || !running()))
        return;
    // value() must run before to_ and startMs_ change: a move from 0 to 10 turned back at 4 then
    // runs from 4.
    from_ = animated ? value() : target;
    to_ = target;
    startMs_ = AnimationClock::nowMs();
    if (animated && from_ != to_)
        frameTimer_.start();
    emit changed();
}

void TimedTransition::tick()
{
    if (!running())
        frameTimer_.stop();
    // Also sent after the timer stops, so the final value gets painted.
    emit changed();
}

} // namespace ostrel

#include "moc_TimedTransition.cpp"
