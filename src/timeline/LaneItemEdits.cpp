/*
 * Applies drag steps to annotations and masks and orders both for drawing. A step is worked out
 * from the times in the drag record, not from the stored item, so repeated calls with a growing
 * delta do not add up. The apply functions return false when the item is gone or unchanged, so the
 * caller can skip writing the list back.
 */
#include "timeline/LaneItemEdits.h"

#include <algorithm>

namespace ostrel {

namespace {

template <class Item, class StartOf>
std::vector<Item> zOrdered(const std::vector<Item>& items, const std::optional<QUuid>& selected, StartOf startOf)
{
    std::vector<Item> ordered = items;
    // Stable, so items with equal starts keep their list order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const Item& a, const Item& b) { return startOf(a) < startOf(b); });
    if (selected) {
        const auto it = std::find_if(ordered.begin(), ordered.end(), [&](const Item& i) { return i.id == *selected; });
        // Moves the selected item to the end without disturbing the rest: A B C with A selected
        // becomes B C A.
        if (it != ordered.end())
            std::rotate(it, it + 1, ordered.end());
    }
    return ordered;
}

} // namespace

std::pair<double, double> LaneItemEdits::dragged(LaneDragZone zone, double s, double e, double delta,
                                                 double duration)
{
    switch (zone) {
    case LaneDragZone::LeadingEdge:
        // An item at 2 … 5 pulled by 4 would start at 6; it stops at 5 - 0.3 = 4.7.
        return {std::min(e - minimumSeconds, std::max(0.0, s + delta)), e};
    case LaneDragZone::TrailingEdge:
        return {s, std::max(s + minimumSeconds, std::min(duration, e + delta))};
    case LaneDragZone::Move:
        break;
    }
    const double len = e - s;
    // The length is kept: 2 … 5 moved by 8 in a 10 s recording gives 7 … 10.
    const double start = std::min(duration - len, std::max(0.0, s + delta));
    return {start, start + len};
}

bool LaneItemEdits::applyAnnDrag(std::vector<Annotation>& annotations, const AnnDrag& drag, double delta,
                                 double duration)
{
    const auto it = std::find_if(annotations.begin(), annotations.end(),
                                 [&](const Annotation& a) { return a.id == drag.id; });
    if (it == annotations.end())
        return false;
    Annotation moved = drag.original;
    std::tie(moved.start, moved.end) = dragged(drag.zone, moved.start, moved.end, delta, duration);
    if (*it == moved)
        return false;
    *it = moved;
    return true;
}

bool LaneItemEdits::applyMaskDrag(std::vector<MaskRegion>& masks, const MaskDrag& drag, double delta,
                                  double duration)
{
    const auto it = std::find_if(masks.begin(), masks.end(), [&](const MaskRegion& m) { return m.id == drag.id; });
    if (it == masks.end())
        return false;
    const auto [start, end] = dragged(drag.zone, drag.originalStart, drag.originalEnd, delta, duration);
    // An unset start or end differs from any number, so the first step on such a mask writes both
    // times.
    if (it->start == start && it->end == end)
        return false;
    it->start = start;
    it->end = end;
    return true;
}

std::vector<Annotation> LaneItemEdits::annotationsZOrdered(const std::vector<Annotation>& annotations,
                                                           const std::optional<QUuid>& selected)
{
    return zOrdered(annotations, selected, [](const Annotation& a) { return a.start; });
}

std::vector<MaskRegion> LaneItemEdits::masksZOrdered(const std::vector<MaskRegion>& masks,
                                                     const std::optional<QUuid>& selected)
{
    return zOrdered(masks, selected, [](const MaskRegion& m) { return m.start.value_or(0); });
}

} // namespace ostrel
