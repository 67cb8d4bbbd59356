/*
 * Maps source times to row positions and back by walking the clips in order, dividing their
 * lengths by their speeds and adding the pauses inside them. The constructor filters and sorts the
 * pauses and builds running sums, which the later queries only read. Two pause lists exist: the
 * active one holds the current pauses, while the layout one puts a dragged pause back where it was
 * at the press. Callers compute clipSpans for a width first and hand the result to playheadX and
 * zoomRects, so these follow the blocks as drawn.
 */
#include "timeline/TimelineLayout.h"

#include "timeline/FrameGrid.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

constexpr double paintableLimit = 1.0e6;

bool byTime(const Dwell& a, const Dwell& b) { return a.time < b.time; }

} // namespace

TimelineLayout::TimelineLayout(TimelineInputs inputs)
    : in_(std::move(inputs))
{
    // Only a pause more than 0.01 s inside some clip counts; one sitting on a cut or in removed
    // material adds no output time. A NaN time fails both comparisons and is dropped, which the
    // sort below depends on.
    for (const Dwell& dwell : in_.dwells) {
        const bool inside = std::any_of(in_.clips.begin(), in_.clips.end(), [&](const Clip& clip) {
            return clip.start + 0.01 < dwell.time && dwell.time < clip.end - 0.01;
        });
        if (inside)
            activeDwells_.push_back(dwell);
    }
    std::stable_sort(activeDwells_.begin(), activeDwells_.end(), byTime);

    // While a pause is dragged, the layout list keeps its record from the press, so the blocks do
    // not shift under the pointer. The restored time may fall elsewhere in the order, hence the
    // second sort; dwellsBefore searches this list by bisection.
    layoutDwells_ = activeDwells_;
    if (in_.dwellDragOriginal) {
        for (Dwell& dwell : layoutDwells_) {
            if (dwell.id == in_.dwellDragOriginal->id)
                dwell = *in_.dwellDragOriginal;
        }
        std::stable_sort(layoutDwells_.begin(), layoutDwells_.end(), byTime);
    }

    // Each sum list starts with 0 and has one entry more than its source, so index k is valid even
    // when k equals the number of items. The pauses join outputDisplayLength_ only after this
    // loop, as clipOutput_ must hold clip lengths alone.
    clipOutput_.reserve(in_.clips.size() + 1);
    clipOutput_.push_back(0);
    for (std::size_t i = 0; i < in_.clips.size(); ++i) {
        const Clip& clip = in_.clips[i];
        outputDisplayLength_ += outputLength(clip);
        clipOutput_.push_back(outputDisplayLength_);
        // Written as a negated test so that a NaN end also turns the binary search off.
        if (!(std::isfinite(clip.end) && (i == 0 || clip.end >= in_.clips[i - 1].end)))
            endsAscending_ = false;
    }
    for (const Dwell& dwell : activeDwells_)
        outputDisplayLength_ += dwell.duration;
    dwellSums_.reserve(layoutDwells_.size() + 1);
    dwellSums_.push_back(0);
    for (const Dwell& dwell : layoutDwells_)
        dwellSums_.push_back(dwellSums_.back() + dwell.duration);
}

double TimelineLayout::effectiveSpeed(const Clip& clip)
{
    // The floor keeps a zero or negative speed from dividing by zero or running time backwards.
    return clip.speed ? std::max(*clip.speed, 0.01) : 1.0;
}

double TimelineLayout::outputLength(const Clip& clip) { return (clip.end - clip.start) / effectiveSpeed(clip); }

// A fade adds output time only when it holds the video; otherwise it plays over the clip itself
// and the lead is 0.
double TimelineLayout::lead() const { return in_.enterHoldsVideo ? in_.enterFade : 0; }

double TimelineLayout::tail() const { return in_.exitHoldsVideo ? in_.exitFade : 0; }

double TimelineLayout::total() const { return lead() + outputDisplayLength_ + tail(); }

double TimelineLayout::trimStart() const { return in_.clips.empty() ? 0 : in_.clips.front().start; }

double TimelineLayout::trimEnd() const { return in_.clips.empty() ? in_.duration : in_.clips.back().end; }

double TimelineLayout::speedAt(double t) const
{
    // On an edge shared by two clips the earlier one wins, as both ends are inclusive. The speed
    // comes back as stored, without the floor of effectiveSpeed.
    for (const Clip& clip : in_.clips) {
        if (clip.start <= t && t <= clip.end)
            return clip.speed.value_or(1.0);
    }
    return 1.0;
}

double TimelineLayout::dwellsBefore(double t) const
{
    // The layout pauses are sorted by time, and none has a NaN time.
    const double limit = t - 0.0001;
    // The number of pauses before the limit is the index into the sums. A pause at t itself is not
    // counted, so the time of a pause maps to the pause's beginning.
    const auto before = std::partition_point(layoutDwells_.begin(), layoutDwells_.end(),
                                             [limit](const Dwell& d) { return d.time < limit; });
    return dwellSums_[std::size_t(before - layoutDwells_.begin())];
}

double TimelineLayout::outputDisplayTime(double t) const
{
    // With clips 0 to 4 at speed 1 and 6 to 10 at speed 2, t = 8 finds k = 1 and gives 4 + 2 / 2 =
    // 5 before pauses. A t of 5, in the gap, gives 4, because the negative distance to the next
    // start is held at 0.
    if (endsAscending_ && !std::isnan(t)) {
        // The first clip that t does not pass whole.
        const auto it = std::upper_bound(in_.clips.begin(), in_.clips.end(), t,
                                         [](double v, const Clip& clip) { return v < clip.end; });
        const std::size_t k = std::size_t(it - in_.clips.begin());
        double acc = clipOutput_[k];
        if (it != in_.clips.end())
            acc += std::max(t - it->start, 0.0) / effectiveSpeed(*it);
        return acc + dwellsBefore(t);
    }
    // The plain walk gives the same answer for ends that are out of order or not finite. It stops
    // at the first clip that ends after t.
    double acc = 0;
    for (const Clip& clip : in_.clips) {
        if (t >= clip.end) {
            acc += outputLength(clip);
            continue;
        }
        acc += std::max(t - clip.start, 0.0) / effectiveSpeed(clip);
        break;
    }
    return acc + dwellsBefore(t);
}

double TimelineLayout::pos(double t, double width) const
{
    const double all = total();
    if (!(all > 0))
        return 0;
    return finiteX(width * (outputDisplayTime(t) + lead()) / all);
}

double TimelineLayout::innerDwells(double start, double end) const
{
    double inner = 0;
    for (const Dwell& dwell : layoutDwells_) {
        if (start < dwell.time && dwell.time < end)
            inner += dwell.duration;
    }
    return inner;
}

std::vector<ClipSpan> TimelineLayout::clipSpans(double width) const
{
    std::vector<ClipSpan> spans;
    spans.reserve(in_.clips.size());

    std::optional<std::size_t> dragged;
    // Scrub and select drags leave the clips alone and use the ordinary layout.
    if (in_.clipDrag && in_.clipDrag->isEdge()) {
        for (std::size_t i = 0; i < in_.clips.size(); ++i) {
            if (in_.clips[i].id == in_.clipDrag->id) {
                dragged = i;
                break;
            }
        }
    }

    if (!dragged) {
        // The ordinary layout fits the whole output length into the width. The running x stays
        // unclamped, so holding one stored edge within bounds does not shift the clips after it.
        const double all = total();
        const double pps = all > 0 ? width / all : 0;
        double x = lead() * pps;
        for (std::size_t i = 0; i < in_.clips.size(); ++i) {
            const Clip& clip = in_.clips[i];
            const double bw = (outputLength(clip) + innerDwells(clip.start, clip.end)) * pps;
            spans.push_back({int(i), clip, finiteX(x), finiteX(x + bw)});
            x += bw;
        }
        return spans;
    }

    // An edge drag freezes the layout at the scale of the press: the dragged
    // block only shrinks inside its old slot, and nothing else moves.
    const ClipDrag& drag = *in_.clipDrag;
    const double pps = drag.secondsPerPoint > 0 ? 1.0 / drag.secondsPerPoint : 0;
    const std::size_t d = *dragged;
    const double s = effectiveSpeed(in_.clips[d]);
    double x = lead() * pps;
    for (std::size_t i = 0; i < in_.clips.size(); ++i) {
        // The dragged clip's slot is measured from its record at the press, which is what keeps
        // its neighbours still.
        const Clip& range = i == d ? drag.original : in_.clips[i];
        const double bw = (outputLength(range) + innerDwells(range.start, range.end)) * pps;
        const double e = x + bw;
        double x1 = x;
        double x2 = e;
        if (i == d && drag.zone == ClipDrag::Zone::Trailing) {
            // The edge moves by the trimmed source time over the speed: an end pulled from 10 to 8
            // at speed 2 and 20 points per second moves 20 points left. It cannot leave the slot,
            // and the block keeps at least 8 points.
            x2 = std::max(x + 8, std::min(e, e + pps * (in_.clips[d].end - drag.original.end) / s));
        } else if (i == d && drag.zone == ClipDrag::Zone::Leading) {
            x1 = std::min(e - 8, std::max(x, x + pps * (in_.clips[d].start - drag.original.start) / s));
        }
        spans.push_back({int(i), in_.clips[i], finiteX(x1), finiteX(x2)});
        x = e;
    }
    return spans;
}

double TimelineLayout::playheadX(const std::vector<ClipSpan>& spans, double width) const
{
    // The hold offsets are tested first, then a parked pause, then the clips, since the source
    // time alone cannot tell where in a hold or a pause the playhead stands. With a lead of 2 s,
    // an offset of -0.5 lies 1.5 s from the row's start.
    const double all = std::max(0.001, total());
    if (in_.holdOffset < -0.0001)
        return finiteX(width * (lead() + in_.holdOffset) / all);
    if (in_.holdOffset > 0.0001)
        return finiteX(width * (lead() + outputDisplayLength_ + in_.holdOffset) / all);
    if (in_.dwellPark) {
        for (const Dwell& dwell : activeDwells_) {
            if (dwell.id == in_.dwellPark->id) {
                // The parked time is capped at the pause's length, so the playhead stays on its
                // block. A park whose pause is no longer active falls through to the clips.
                const double parked = std::min(dwell.duration, in_.dwellPark->seconds);
                return finiteX(width * (outputDisplayTime(dwell.time) + lead() + parked) / all);
            }
        }
    }
    if (spans.empty())
        return 0;
    const double current = in_.current;
    for (const ClipSpan& span : spans) {
        const Clip& clip = span.clip;
        // The first clip ending at or after the playhead is used; in a gap the playhead sits at
        // the left edge of the following clip.
        if (!(clip.end >= current))
            continue;
        const double speed = effectiveSpeed(clip);
        double passed = 0;
        for (const Dwell& dwell : activeDwells_) {
            if (clip.start < dwell.time && dwell.time < std::min(clip.end, current))
                passed += dwell.duration;
        }
        const double length = std::max(0.0001, outputLength(clip) + innerDwells(clip.start, clip.end));
        // The position is a share of the block, pauses included: in a clip from 0 to 10 at speed 1
        // with a 2 s pause at 4, time 7 gives (7 + 2) / 12 = 0.75.
        double f = (std::max(current - clip.start, 0.0) / speed + passed) / length;
        f = std::isnan(f) ? 0 : std::clamp(f, 0.0, 1.0);
        return finiteX(span.x1 + (span.x2 - span.x1) * f);
    }
    return spans.back().x2;
}

DisplayHit TimelineLayout::displayHit(double x, double width) const
{
    const double all = total();
    if (!(all > 0) || !(width > 0))
        return {};
    const double clampedX = std::isnan(x) ? 0 : std::clamp(x, 0.0, width);
    const double o = clampedX / width * all - lead();
    // Once the lead is removed, an x over the intro hold becomes 0 and one over the outro hold the
    // full length, so both land on the clips' outer ends.
    double r = std::min(outputDisplayLength_, std::max(o, 0.0));
    for (const Clip& clip : in_.clips) {
        const double speed = effectiveSpeed(clip);
        double c = clip.start;
        // The remainder r is used up stretch by stretch, which needs the pauses in time order. For
        // a clip from 0 to 10 at speed 2 with a 3 s pause at 4, r = 3.5 spends 2 on the first
        // stretch and lands 1.5 s into the pause; r = 6 leaves 1 and gives source time 4 + 1 * 2 =
        // 6.
        for (const Dwell& dwell : activeDwells_) {
            if (!(c < dwell.time && dwell.time < clip.end))
                continue;
            const double seg = (dwell.time - c) / speed;
            if (r <= seg)
                return {c + r * speed, std::nullopt, 0};
            r -= seg;
            if (dwell.duration >= r)
                return {dwell.time, dwell, r};
            r -= dwell.duration;
            c = dwell.time;
        }
        const double seg = (clip.end - c) / speed;
        if (r <= seg)
            return {c + r * speed, std::nullopt, 0};
        r -= seg;
    }
    // Reached with clips present when rounding leaves a trace of r after the last one; the end of
    // that clip is the answer.
    if (in_.clips.empty())
        return {};
    return {in_.clips.back().end, std::nullopt, 0};
}

double TimelineLayout::snapToPlayhead(double t, double speed) const
{
    // The window is two frames of output time expressed in source time, so at speed 2 it spans
    // four source frames.
    const double window = (2.0 / FrameGrid::fps()) * std::max(speed, 0.01);
    return std::abs(t - in_.current) <= window ? in_.current : t;
}

double TimelineLayout::lowerContentHeight() const
{
    const int lanes = int(in_.showZoomTrack) + int(in_.hasAnnotations) + int(in_.hasMasks);
    // Gaps lie between lanes only: three lanes take 3 * 30 + 2 * 8 = 106 points.
    return lanes == 0 ? 0 : lanes * trackHeight + laneSpacing * (lanes - 1);
}

double TimelineLayout::dwellZoneX(const Dwell& dwell, double width) const
{
    double all = total();
    if (all <= 0.001)
        all = 0.001;
    double before = 0;
    for (const Dwell& other : layoutDwells_) {
        // The pause itself is left out by id, because during a drag the layout list holds it at
        // its old time while the argument may carry the new one.
        if (other.id != dwell.id && other.time < dwell.time - 0.0001)
            before += other.duration;
    }
    double at = 0;
    for (const Clip& clip : in_.clips) {
        if (clip.end <= dwell.time) {
            at += outputLength(clip);
            continue;
        }
        at += std::max(0.0, dwell.time - clip.start) / effectiveSpeed(clip);
        break;
    }
    return finiteX(width * (before + at + lead()) / all);
}

double TimelineLayout::xInSpan(const ClipSpan& span, double t) const
{
    // The pauses of the clip before t count, as the picture holds there.
    const Clip& c = span.clip;
    double passed = 0;
    for (const Dwell& dwell : layoutDwells_) {
        if (c.start < dwell.time && dwell.time < c.end && dwell.time < t - 0.0001)
            passed += dwell.duration;
    }
    // The floor prevents a division by zero for an empty clip; the NaN test below covers times
    // that are not finite.
    const double length = std::max(0.0001, outputLength(c) + innerDwells(c.start, c.end));
    double f = (std::max(t - c.start, 0.0) / effectiveSpeed(c) + passed) / length;
    f = std::isnan(f) ? 0 : std::clamp(f, 0.0, 1.0);
    return finiteX(span.x1 + (span.x2 - span.x1) * f);
}

std::vector<std::pair<double, double>> TimelineLayout::zoomRects(const ZoomSegment& segment,
                                                                 const std::vector<ClipSpan>& spans) const
{
    std::vector<std::pair<double, double>> parts;
    for (const ClipSpan& span : spans) {
        const Clip& c = span.clip;
        // Strict comparisons, so a segment that merely touches a clip's edge gets no part there.
        if (!(c.end > segment.start && segment.end > c.start))
            continue;
        const double a = std::min(c.end, std::max(c.start, segment.start));
        const double b = std::min(c.end, std::max(c.start, segment.end));
        const double x1 = xInSpan(span, a);
        const double x2 = xInSpan(span, b);
        // Neighbouring clips' parts meet where one block ends and the next
        // begins: one block, as the picture stays zoomed across the edge.
        if (!parts.empty() && std::abs(parts.back().second - x1) < 0.5)
            parts.back().second = std::max(parts.back().second, x2);
        else
            parts.emplace_back(x1, x2);
    }
    return parts;
}

double TimelineLayout::finiteX(double x)
{
    // std::clamp passes NaN through, so it has to be caught first.
    if (std::isnan(x))
        return 0;
    return std::clamp(x, -paintableLimit, paintableLimit);
}

} // namespace ostrel
