/*
 * Turns times into row rectangles: the layout converts seconds to x, then each kind of block
 * applies its own least width and limits. Nothing is stored here, so callers get matching
 * rectangles only if they pass the same layout and width.
 */
#include "timeline/TimelineBlocks.h"

#include <algorithm>

namespace ostrel {

namespace {

// The floor keeps the divisions below from dividing by zero.
double flooredTotal(const TimelineLayout& layout) { return std::max(0.001, layout.total()); }

QRectF laneBlock(const TimelineLayout& layout, double start, double end, double width)
{
    // Times are cut to the recording before conversion; a block under 10 wide then grows to the
    // right.
    const double duration = layout.inputs().duration;
    const double x1 = layout.pos(std::max(0.0, start), width);
    const double x2 = layout.pos(std::min(duration, end), width);
    return {x1, 0, std::max(10.0, x2 - x1), TimelineLayout::trackHeight};
}

} // namespace

QRectF TimelineBlocks::clip(const ClipSpan& span, std::size_t clipCount, double width)
{
    const bool first = span.index == 0;
    const bool last = std::size_t(span.index) + 1 == clipCount;
    // Clips meeting at x = 100 are drawn up to 99 and from 101; the outer sides of the first and
    // last clip are not moved.
    const double left = first ? span.x1 : span.x1 + 1;
    const double right = last ? span.x2 : span.x2 - 1;
    const double bw = std::max(8.0, std::min(width, right) - left);
    return {left, TimelineLayout::trackHeadroom, bw, TimelineLayout::trackHeight};
}

QRectF TimelineBlocks::dwell(const TimelineLayout& layout, const Dwell& dwell, double width)
{
    // A pause of 2 s in a total of 20 s on a row 800 wide is 80 wide.
    const double dw = TimelineLayout::finiteX(std::max(6.0, dwell.duration / flooredTotal(layout) * width));
    // The pause sits 4 inside the clip block's top and bottom.
    return {layout.dwellZoneX(dwell, width), TimelineLayout::trackHeadroom + 4, dw, TimelineLayout::trackHeight - 8};
}

std::vector<QRectF> TimelineBlocks::zoom(const TimelineLayout& layout, const ZoomSegment& segment,
                                         const std::vector<ClipSpan>& spans, double width)
{
    const double laneLeft = leadX(layout, width);
    // When the holds fill the row the lane gets width 0 rather than a negative one, which keeps
    // the clamp's bounds in order.
    const double laneRight = std::max(laneLeft, width - tailX(layout, width));
    std::vector<QRectF> blocks;
    for (const auto& [x1, x2] : layout.zoomRects(segment, spans)) {
        // A short part near the lane's end grows inwards, never past it.
        const double bw = std::min(std::max(10.0, x2 - x1), laneRight - laneLeft);
        // In a lane ending at 500, a part at 496 … 499 becomes 10 wide and starts at 490.
        const double left = std::clamp(x1, laneLeft, laneRight - bw);
        if (bw > 0)
            blocks.emplace_back(left, 0, bw, TimelineLayout::trackHeight);
    }
    return blocks;
}

QRectF TimelineBlocks::annotation(const TimelineLayout& layout, const Annotation& annotation, double width)
{
    return laneBlock(layout, annotation.start, annotation.end, width);
}

QRectF TimelineBlocks::mask(const TimelineLayout& layout, const MaskRegion& mask, double width)
{
    // A mask without a start or end reaches to that end of the recording.
    return laneBlock(layout, mask.start.value_or(0), mask.end.value_or(layout.inputs().duration), width);
}

LaneDragZone TimelineBlocks::zoneAt(double d, double blockWidth)
{
    if (d < edgeZone)
        return LaneDragZone::LeadingEdge;
    if (d > blockWidth - edgeZone)
        return LaneDragZone::TrailingEdge;
    return LaneDragZone::Move;
}

double TimelineBlocks::leadX(const TimelineLayout& layout, double width)
{
    return TimelineLayout::finiteX(layout.lead() / flooredTotal(layout) * width);
}

double TimelineBlocks::tailX(const TimelineLayout& layout, double width)
{
    return TimelineLayout::finiteX(layout.tail() / flooredTotal(layout) * width);
}

} // namespace ostrel
