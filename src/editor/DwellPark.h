#pragma once
// The playhead parked inside a pause: which pause, and how many seconds of it
// have already passed. Written by the timeline's scrub and by pause playback,
// read by the playhead position and the transport.

#include <QUuid>

namespace ostrel {

struct DwellPark {
    QUuid id;
    double seconds = 0;

    bool operator==(const DwellPark&) const = default;
};

} // namespace ostrel
