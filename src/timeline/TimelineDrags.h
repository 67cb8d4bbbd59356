#pragma once
// The gestures in progress on the timeline, each holding the item as it was
// at the press: every step of a drag is recomputed from that record and the
// pointer's total displacement, never cumulatively.

#include "model/Annotation.h"
#include "model/Clip.h"
#include "model/ZoomSegment.h"

#include <QUuid>

namespace ostrel {

struct ClipDrag {
    enum class Zone { Leading, Trailing, Scrub, Select };
    QUuid id;
    Zone zone = Zone::Select;
    Clip original;
    // Output seconds per point of row width, fixed at the press; edge drags
    // lay the row out at this scale so the block does not refit under the
    // pointer.
    double secondsPerPoint = 0;

    bool isEdge() const { return zone == Zone::Leading || zone == Zone::Trailing; }
};

// The three zones of a block on the zoom, annotation and mask lanes.
enum class LaneDragZone { Move, LeadingEdge, TrailingEdge };

struct ZoomDrag {
    QUuid id; // the copy's when the drag duplicates
    LaneDragZone zone = LaneDragZone::Move;
    ZoomSegment original;
    bool isDuplicate = false;
};

struct AnnDrag {
    QUuid id;
    LaneDragZone zone = LaneDragZone::Move;
    Annotation original;
};

struct MaskDrag {
    QUuid id;
    LaneDragZone zone = LaneDragZone::Move;
    double originalStart = 0; // 0 when the mask had no start
    double originalEnd = 0;   // the recording's duration when it had no end
};

// One clip laid out on a row, in row points.
struct ClipSpan {
    int index = 0;
    Clip clip;
    double x1 = 0;
    double x2 = 0;
};

} // namespace ostrel
