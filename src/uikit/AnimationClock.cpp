/*
 * Gives milliseconds from a replaceable function or, without one, from a timer started at its
 * first use, so only differences between readings carry meaning.
 */
#include "uikit/AnimationClock.h"

#include <QElapsedTimer>

namespace ostrel {

namespace {

std::function<qint64()>& source()
{
    static std::function<qint64()> clock;
    return clock;
}

} // namespace

qint64 AnimationClock::nowMs()
{
    if (source())
        return source()();
    static QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer.elapsed();
}

void AnimationClock::setSourceForTesting(std::function<qint64()> source_)
{
    source() = std::move(source_);
}

} // namespace ostrel
