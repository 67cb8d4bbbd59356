#pragma once
// Where the rows of the timeline's content lie: the ruler, the clip track
// and the lanes under it (zoom, annotations, masks, each only when shown),
// 8 points apart, inside 26 points of padding left and right.

#include "timeline/TimelineLayout.h"

#include <QRectF>

namespace ostrel {

enum class TimelineRow { None, Ruler, Track, ZoomLane, AnnotationLane, MaskLane };

struct TimelineRows {
    static constexpr double sidePadding = 26;
    static constexpr double rulerHeight = 20;
    static constexpr double spacing = 8;

    bool showZoomLane = false;
    bool showAnnotationLane = false;
    bool showMaskLane = false;

    static TimelineRows of(const TimelineInputs& inputs)
    {
        return {inputs.showZoomTrack, inputs.hasAnnotations, inputs.hasMasks};
    }

    double top(TimelineRow row) const
    {
        const double trackTop = rulerHeight + spacing;
        double y = trackTop + TimelineLayout::trackHeadroom + TimelineLayout::trackHeight + spacing;
        switch (row) {
        case TimelineRow::None:
        case TimelineRow::Ruler:
            return 0;
        case TimelineRow::Track:
            return trackTop;
        case TimelineRow::ZoomLane:
            return y;
        case TimelineRow::AnnotationLane:
            return y + (showZoomLane ? TimelineLayout::trackHeight + spacing : 0);
        case TimelineRow::MaskLane:
            y += showZoomLane ? TimelineLayout::trackHeight + spacing : 0;
            return y + (showAnnotationLane ? TimelineLayout::trackHeight + spacing : 0);
        }
        return 0;
    }
    double height(TimelineRow row) const
    {
        return row == TimelineRow::Ruler ? rulerHeight : TimelineLayout::trackHeight;
    }
    bool shown(TimelineRow row) const
    {
        switch (row) {
        case TimelineRow::None:
            return false;
        case TimelineRow::Ruler:
        case TimelineRow::Track:
            return true;
        case TimelineRow::ZoomLane:
            return showZoomLane;
        case TimelineRow::AnnotationLane:
            return showAnnotationLane;
        case TimelineRow::MaskLane:
            return showMaskLane;
        }
        return false;
    }
    // The row under a content y; None between rows.
    TimelineRow rowAt(double y) const
    {
        for (TimelineRow row : {TimelineRow::Ruler, TimelineRow::Track, TimelineRow::ZoomLane,
                                TimelineRow::AnnotationLane, TimelineRow::MaskLane}) {
            if (shown(row) && y >= top(row) && y < top(row) + height(row))
                return row;
        }
        return TimelineRow::None;
    }
    // Top of the track to the bottom of the last lane: where the playhead
    // and hover lines are drawn.
    double linesTop() const { return top(TimelineRow::Track); }
    double contentHeight() const
    {
        double bottom = top(TimelineRow::Track) + TimelineLayout::trackHeight;
        for (TimelineRow row : {TimelineRow::ZoomLane, TimelineRow::AnnotationLane, TimelineRow::MaskLane}) {
            if (shown(row))
                bottom = top(row) + TimelineLayout::trackHeight;
        }
        return bottom;
    }
};

} // namespace ostrel
