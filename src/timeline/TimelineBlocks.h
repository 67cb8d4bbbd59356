#pragma once
// The rectangles of the blocks on the rows, in row coordinates (x from the
// row's left edge, y from the row's top), shared by painting and hit
// testing so a block takes the pointer exactly where it is drawn.

#include "model/Annotation.h"
#include "model/MaskRegion.h"
#include "timeline/TimelineLayout.h"

#include <QRectF>

#include <vector>

namespace ostrel {

class TimelineBlocks {
public:
    TimelineBlocks() = delete;

    static constexpr double edgeZone = TimelineLayout::handleWidth + 3;

    // Touching clips are drawn 2 points apart; a block is at least 8 wide.
    static QRectF clip(const ClipSpan& span, std::size_t clipCount, double width);
    static QRectF dwell(const TimelineLayout& layout, const Dwell& dwell, double width);
    // A zoom segment's blocks, one per joined part (usually one), at least
    // 10 wide and kept inside the lane (between the holds); none for a
    // segment that plays nowhere.
    static std::vector<QRectF> zoom(const TimelineLayout& layout, const ZoomSegment& segment,
                                    const std::vector<ClipSpan>& spans, double width);
    static QRectF annotation(const TimelineLayout& layout, const Annotation& annotation, double width);
    static QRectF mask(const TimelineLayout& layout, const MaskRegion& mask, double width);

    // The drag zone of a press d points from a block's left edge: the
    // leading zone wins where the two overlap on a narrow block.
    static LaneDragZone zoneAt(double d, double blockWidth);
    static bool onEdge(double d, double blockWidth) { return d < edgeZone || d > blockWidth - edgeZone; }

    // Width of the enter and exit holds on a row (total floored at 0.001 s).
    static double leadX(const TimelineLayout& layout, double width);
    static double tailX(const TimelineLayout& layout, double width);
};

} // namespace ostrel
