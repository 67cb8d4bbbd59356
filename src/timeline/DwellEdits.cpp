/*
 * Adds, moves and removes dwells, whose times are positions in the source, and uses the clips to
 * keep a new or dragged dwell off the clip edges.
 */
#include "timeline/DwellEdits.h"

#include "timeline/TimelineLayout.h"

#include <algorithm>

namespace ostrel {

std::optional<QUuid> DwellEdits::insert(std::vector<Dwell>& dwells, const std::vector<Clip>& clips, double t)
{
    const bool inside = std::any_of(clips.begin(), clips.end(), [&](const Clip& clip) {
        return t > clip.start + edgeMarginSeconds && t < clip.end - edgeMarginSeconds;
    });
    if (!inside)
        return std::nullopt;
    Dwell dwell;
    dwell.time = t;
    dwell.duration = insertedSeconds;
    dwells.push_back(dwell);
    return dwell.id;
}

bool DwellEdits::drag(std::vector<Dwell>& dwells, const std::vector<Clip>& clips, const Dwell& original,
                      double outputSeconds)
{
    const auto dwell = std::find_if(dwells.begin(), dwells.end(), [&](const Dwell& d) { return d.id == original.id; });
    // Looked up by the time at the start of the drag, so the dwell stays in that clip however far
    // it is pulled.
    const auto clip = std::find_if(clips.begin(), clips.end(), [&](const Clip& c) {
        return c.start < original.time && original.time < c.end;
    });
    if (dwell == dwells.end() || clip == clips.end())
        return false;
    // The offset counts from the original time, not the last position, so repeated calls in one
    // drag do not add up. It is in output time: at speed 2, dragging 1.5 s moves the dwell 3 s in
    // the source.
    double time = original.time + outputSeconds * TimelineLayout::effectiveSpeed(*clip);
    time = std::max(time, clip->start + edgeMarginSeconds);
    time = std::min(time, clip->end - edgeMarginSeconds);
    if (dwell->time == time)
        return false;
    dwell->time = time;
    return true;
}

bool DwellEdits::remove(std::vector<Dwell>& dwells, const QUuid& id, std::optional<QUuid>& selected)
{
    const auto removed = std::erase_if(dwells, [&](const Dwell& d) { return d.id == id; });
    if (selected == id)
        selected.reset();
    return removed > 0;
}

} // namespace ostrel
