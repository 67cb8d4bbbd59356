/*
 * Lays clips, pauses and holds end to end on the output axis. make() filters and sorts its input
 * and gives each clip its output start; stretches() then walks clips and dwells together, and
 * audioPieces() keeps only the clip runs of that walk, so sound and picture share their positions.
 * The walk depends on both lists staying sorted by time. A clip's outputStart counts clip lengths
 * alone, without holds or dwells.
 */
#include "export/ExportLayout.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

double ExportLayout::effectiveSpeed(const std::optional<double>& speed)
{
    // The floor keeps the division by speed finite: a 1 s clip at speed 0 lasts 100 s.
    return speed ? std::max(*speed, 0.01) : 1.0;
}

ExportLayout ExportLayout::make(const std::vector<ClipRange>& clips, const std::vector<DwellPause>& dwells,
                                double enterHold, double exitHold)
{
    ExportLayout layout;
    for (const ClipRange& clip : clips) {
        if (clip.end - clip.start > 0.01)
            layout.clips.push_back({clip.start, clip.end, effectiveSpeed(clip.speed), 0});
    }
    std::stable_sort(layout.clips.begin(), layout.clips.end(),
                     [](const KeptClip& a, const KeptClip& b) { return a.start < b.start; });
    // Runs after the sort, since each start is the sum of the lengths before it in picture order.
    for (KeptClip& clip : layout.clips) {
        clip.outputStart = layout.outputLength;
        layout.outputLength += clip.outputLength();
    }
    layout.dwells = dwells;
    std::stable_sort(layout.dwells.begin(), layout.dwells.end(),
                     [](const DwellPause& a, const DwellPause& b) { return a.time < b.time; });
    for (const DwellPause& dwell : layout.dwells)
        layout.dwellTotal += dwell.duration;
    layout.enterHold = std::max(0.0, enterHold);
    layout.exitHold = std::max(0.0, exitHold);
    return layout;
}

ExportLayout ExportLayout::endingBy(double recordingSeconds) const
{
    ExportLayout cut = *this;
    cut.clips.clear();
    cut.outputLength = 0;
    for (KeptClip clip : clips) {
        // With a recording of 8 s, a clip from 5 to 10 at speed 2 becomes 5 to 8 and lasts 1.5 s.
        // A clip starting past the end gets a negative length and is dropped below, and later
        // clips move up to close the gap.
        clip.end = std::min(clip.end, recordingSeconds);
        if (clip.end - clip.start <= 0.01)
            continue;
        clip.outputStart = cut.outputLength;
        cut.outputLength += clip.outputLength();
        cut.clips.push_back(clip);
    }
    return cut;
}

bool ExportLayout::isEmpty() const
{
    return clips.empty() || outputLength <= 0.05;
}

std::optional<std::size_t> ExportLayout::dwellClip(const DwellPause& dwell) const
{
    for (std::size_t i = 0; i < clips.size(); ++i) {
        // The tolerance lets a dwell stored right at a clip's end belong to that clip: for an end
        // of 5 and a dwell at 5, 5 > 4.9995 holds.
        if (clips[i].end > dwell.time - kDueTolerance)
            return i;
    }
    return std::nullopt;
}

std::vector<OutputStretch> ExportLayout::stretches() const
{
    std::vector<OutputStretch> axis;
    if (clips.empty())
        return axis;
    auto add = [&](OutputStretch stretch) {
        if (stretch.outputEnd > stretch.outputStart)
            axis.push_back(stretch);
    };
    using Kind = OutputStretch::Kind;
    add({Kind::EnterHold, 0, enterHold, clips.front().start, clips.front().start, 1});
    double cursor = enterHold;
    std::size_t nextDwell = 0;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const KeptClip& clip = clips[i];
        double from = clip.start;
        auto run = [&](double until) {
            if (until > from) {
                const double length = (until - from) / clip.speed;
                add({Kind::Clip, cursor, cursor + length, from, until, clip.speed});
                cursor += length;
                from = until;
            }
        };
        // Clip 0 to 10 at speed 2, enter hold 1 and a 3 s dwell at 4 give: hold 0–1, clip 1–3,
        // dwell 3–6, clip 6–9. A dwell that reaches no clip ends this loop for good, as those
        // after it are later still.
        while (nextDwell < dwells.size() && dwellClip(dwells[nextDwell]) == i) {
            const DwellPause& dwell = dwells[nextDwell++];
            // A dwell in a gap between clips freezes the next clip's first moment: with clips 0–5
            // and 8–12, a dwell at 6 shows 8.
            const double at = std::clamp(dwell.time, clip.start, clip.end);
            run(at);
            add({Kind::Dwell, cursor, cursor + std::max(0.0, dwell.duration), at, at, 1});
            cursor += std::max(0.0, dwell.duration);
        }
        run(clip.end);
    }
    add({Kind::ExitHold, cursor, cursor + exitHold, clips.back().end, clips.back().end, 1});
    return axis;
}

std::vector<AudioPiece> ExportLayout::audioPieces() const
{
    std::vector<AudioPiece> pieces;
    for (const OutputStretch& stretch : stretches()) {
        if (stretch.kind == OutputStretch::Kind::Clip)
            pieces.push_back({stretch.sourceStart, stretch.sourceEnd, stretch.speed, stretch.outputStart});
    }
    return pieces;
}

double ExportLayout::writtenDuration() const
{
    double reached = 0;
    for (const DwellPause& dwell : dwells) {
        // Skips the dwells stretches() leaves out, which totalDuration() still counts.
        if (dwellClip(dwell))
            reached += dwell.duration;
    }
    return enterHold + outputLength + reached + exitHold;
}

long long nearestCount(double value)
{
    return std::llround(value);
}

long long holdFrameCount(int fps, double seconds)
{
    // Even a hold of zero seconds gives one frame, so callers wanting none must not ask.
    return std::max(1LL, nearestCount(double(fps) * seconds));
}

} // namespace ostrel
