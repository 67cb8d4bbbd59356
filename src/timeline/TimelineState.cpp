/*
 * Holds the constructor; the getters, setters and change signalling are in the class.
 */
#include "timeline/TimelineState.h"

namespace ostrel {

TimelineState::TimelineState(QObject* parent)
    : QObject(parent)
{
}

} // namespace ostrel

#include "moc_TimelineState.cpp"
