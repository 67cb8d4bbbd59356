#pragma once
// The timeline's scale: where a source time lies on a row of a given width,
// how clips and pauses lay out along output time (clip speeds, pauses, the
// intro and outro holds), and the way back from a pointer x to a source time
// or a pause. A value built from one snapshot of the timeline's inputs; it
// derives everything from them and keeps nothing between snapshots.
//
// Output time runs: lead (intro hold), the clips at their speeds with the
// pauses inside them, tail (outro hold). Source times of a file may be
// non-finite or huge; every x this class returns is finite and bounded, so
// painting and labelling never see NaN or an overflowing coordinate.

#include "editor/DwellPark.h"
#include "model/Clip.h"
#include "model/Dwell.h"
#include "model/ZoomSegment.h"
#include "timeline/TimelineDrags.h"

#include <optional>
#include <vector>

namespace ostrel {

struct TimelineInputs {
    std::vector<Clip> clips;
    std::vector<Dwell> dwells;
    double duration = 0;   // source movie, seconds
    double current = 0;    // playhead, source seconds
    double holdOffset = 0; // < 0 inside the intro hold, > 0 inside the outro hold
    std::optional<DwellPark> dwellPark;
    double enterFade = 0;
    bool enterHoldsVideo = false;
    double exitFade = 0;
    bool exitHoldsVideo = false;
    std::optional<Dwell> dwellDragOriginal;
    std::optional<ClipDrag> clipDrag;
    bool showZoomTrack = false;
    bool hasAnnotations = false;
    bool hasMasks = false;
};

struct DisplayHit {
    double time = 0;
    std::optional<Dwell> dwell;
    double offset = 0; // seconds into the pause
};

class TimelineLayout {
public:
    static constexpr double trackHeight = 30;
    static constexpr double handleWidth = 14;
    static constexpr double trackHeadroom = 0;
    static constexpr double minTrimLength = 0.1;
    static constexpr double laneSpacing = 8;

    explicit TimelineLayout(TimelineInputs inputs);

    const TimelineInputs& inputs() const { return in_; }

    static double effectiveSpeed(const Clip& clip);
    static double outputLength(const Clip& clip);

    double lead() const;
    double tail() const;
    // lead + outputDisplayLength + tail, unfloored.
    double total() const;

    double trimStart() const;
    double trimEnd() const;
    double speedAt(double t) const;
    const std::vector<Dwell>& activeDwells() const { return activeDwells_; }
    const std::vector<Dwell>& layoutDwells() const { return layoutDwells_; }
    double dwellsBefore(double t) const;
    double outputDisplayTime(double t) const;
    double outputDisplayLength() const { return outputDisplayLength_; }
    double pos(double t, double width) const;
    std::vector<ClipSpan> clipSpans(double width) const;
    double playheadX(const std::vector<ClipSpan>& spans, double width) const;
    DisplayHit displayHit(double x, double width) const;
    double snapToPlayhead(double t, double speed) const;
    double lowerContentHeight() const;

    // Left edge of a pause block: where its frozen frame begins in output
    // time, after the pauses before it.
    double dwellZoneX(const Dwell& dwell, double width) const;
    // Where a zoom segment's block lies: its part of every clip it overlaps,
    // parts that meet on the row joined into one. A segment zooms the
    // composed picture wherever its source time plays, so a split, a speed
    // or a pause inside it never hides it; one that overlaps no clip (cut
    // away, or past the end of a movie shorter than its project) plays
    // nowhere and has no part.
    std::vector<std::pair<double, double>> zoomRects(const ZoomSegment& segment,
                                                     const std::vector<ClipSpan>& spans) const;

    // An x made safe to paint: NaN becomes 0, infinities and huge values are
    // held within a range every paint engine takes.
    static double finiteX(double x);

private:
    double innerDwells(double start, double end) const;
    // The x of source time t within a clip's span, its pauses counted.
    double xInSpan(const ClipSpan& span, double t) const;

    TimelineInputs in_;
    std::vector<Dwell> activeDwells_;
    std::vector<Dwell> layoutDwells_;
    double outputDisplayLength_ = 0;
    // Sums kept in the order the plain walks would add them, so the results
    // are the same to the last bit: clipOutput_[k] is the output length of
    // the clips before k, dwellSums_[k] the duration of the layout pauses
    // before k. The clip search is binary only when the ends never decrease.
    std::vector<double> clipOutput_;
    std::vector<double> dwellSums_;
    bool endsAscending_ = true;
};

} // namespace ostrel
