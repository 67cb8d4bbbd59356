/*
 * Edits a list of zoom segments, in seconds, so that they do not run into each other. Adding,
 * dragging and dropping each narrow a free interval lo to hi from the other segments and then fit
 * the segment into it. A duplicate being dragged is the exception: it may pass over its
 * neighbours, so resolveDroppedCopy() has to run at the drop to restore the spacing and the order.
 * Segments are found by id, since sorting moves them.
 */
#include "timeline/ZoomLaneEdits.h"

#include <algorithm>
#include <limits>

namespace ostrel {

namespace {

std::vector<ZoomSegment>::iterator findSegment(std::vector<ZoomSegment>& segments, const QUuid& id)
{
    return std::find_if(segments.begin(), segments.end(), [&](const ZoomSegment& s) { return s.id == id; });
}

} // namespace

void ZoomLaneEdits::sortByStart(std::vector<ZoomSegment>& segments)
{
    // Stable, so segments with the same start keep their relative order.
    std::stable_sort(segments.begin(), segments.end(),
                     [](const ZoomSegment& a, const ZoomSegment& b) { return a.start < b.start; });
}

std::optional<QUuid> ZoomLaneEdits::add(std::vector<ZoomSegment>& segments, double t, double duration, double level,
                                        ZoomSegment::Mode mode)
{
    double lo = t - 1 >= 0 ? t - 1 : 0;
    double hi = std::min(t + 1, duration);
    // With t = 5, the room starts as 4 to 6; neighbours ending at 4.3 and starting at 5.5 cut it
    // to 4.3 to 5.5. A t exactly on a segment's edge counts as inside it.
    for (const ZoomSegment& s : segments) {
        if (s.start <= t && t <= s.end)
            return std::nullopt;
        if (t <= s.start && s.start < hi)
            hi = s.start;
        if (lo <= s.end && s.end <= t)
            lo = s.end;
    }
    // The negated comparison also turns away a NaN t, for which a plain "less than" would be
    // false.
    if (!(hi - lo >= minimumSeconds))
        return std::nullopt;
    ZoomSegment segment;
    segment.start = lo;
    segment.end = hi;
    segment.level = level;
    // Any other mode leaves the new segment with the default mode of ZoomSegment.
    if (mode == ZoomSegment::Mode::Manual)
        segment.mode = ZoomSegment::Mode::Manual;
    segments.push_back(segment);
    sortByStart(segments);
    return segment.id;
}

// Works from the segment as it was at the press, not from its current place, so repeated steps add
// up no error and the neighbours stay the same throughout the drag. Returns true only when the
// list changed.
bool ZoomLaneEdits::applyDrag(std::vector<ZoomSegment>& segments, const ZoomDrag& drag, double delta,
                              double duration)
{
    const auto target = findSegment(segments, drag.id);
    if (target == segments.end())
        return false;
    const ZoomSegment& o = drag.original;
    double lo = 0;
    double hi = duration;
    bool haveLo = false;
    bool haveHi = false;
    for (const ZoomSegment& other : segments) {
        if (other.id == drag.id)
            continue;
        // The 0.001 s slack keeps a touching neighbour a neighbour despite rounding. The flag lets
        // the first one found replace the default limit, whichever is larger.
        if (other.end <= o.start + 0.001 && (!haveLo || other.end > lo)) {
            lo = other.end;
            haveLo = true;
        }
        if (other.start >= o.end - 0.001 && (!haveHi || other.start < hi)) {
            hi = other.start;
            haveHi = true;
        }
    }
    ZoomSegment moved = o;
    switch (drag.zone) {
    case LaneDragZone::LeadingEdge:
        // The minimum length wins over the pointer: a segment from 4 to 6 dragged by +3 at its
        // leading edge stops at 5.6. Dragged by -2 with a neighbour ending at 3, it stops at 3.
        moved.start = std::min(std::max(o.start + delta, lo), o.end - minimumSeconds);
        break;
    case LaneDragZone::TrailingEdge:
        moved.end = std::max(std::min(o.end + delta, hi), o.start + minimumSeconds);
        break;
    case LaneDragZone::Move: {
        const double len = o.end - o.start;
        double s = o.start + delta;
        // A duplicate is held only by the clip's ends; the other segments count when it is
        // dropped.
        if (drag.isDuplicate)
            s = std::min(std::max(s, 0.0), duration - len);
        else
            s = std::min(std::max(s, lo), hi - len);
        moved.start = s;
        moved.end = s + len;
        break;
    }
    }
    if (*target == moved)
        return false;
    *target = moved;
    return true;
}

void ZoomLaneEdits::resolveDroppedCopy(std::vector<ZoomSegment>& segments, const QUuid& id, double duration,
                                       std::optional<QUuid>& selected)
{
    const auto target = findSegment(segments, id);
    if (target == segments.end())
        return;
    const ZoomSegment copy = *target;
    const double centre = (copy.end + copy.start) * 0.5;
    double lo = 0;
    double hi = duration;
    bool haveLo = false;
    bool haveHi = false;
    bool centreInside = false;
    for (const ZoomSegment& other : segments) {
        if (other.id == id)
            continue;
        // Strict comparisons: a centre exactly on another segment's edge is still in the gap
        // beside it.
        if (other.start < centre && centre < other.end)
            centreInside = true;
        if (other.end <= centre && (!haveLo || other.end > lo)) {
            lo = other.end;
            haveLo = true;
        }
        if (other.start >= centre && (!haveHi || other.start < hi)) {
            hi = other.start;
            haveHi = true;
        }
    }
    if (centreInside || hi - lo < minimumSeconds) {
        segments.erase(target);
        if (selected == id)
            selected.reset();
        return;
    }
    const double len = copy.end - copy.start;
    if (len > hi - lo) {
        target->start = lo;
        target->end = hi;
    } else {
        // Keeps the length and shifts the copy into the gap: a copy from 3.8 to 5.6 over a gap
        // from 3 to 5 lands at 3.2 to 5. A copy longer than the gap fills it instead.
        target->start = std::min(hi - len, std::max(lo, copy.start));
        target->end = target->start + len;
    }
    sortByStart(segments);
}

bool ZoomLaneEdits::remove(std::vector<ZoomSegment>& segments, const QUuid& id, std::optional<QUuid>& selected)
{
    const auto removed = std::erase_if(segments, [&](const ZoomSegment& s) { return s.id == id; });
    if (selected == id)
        selected.reset();
    return removed > 0;
}

} // namespace ostrel
