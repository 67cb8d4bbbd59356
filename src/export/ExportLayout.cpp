#include "export/ExportLayout.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

double ExportLayout::effectiveSpeed(const std::optional<double>& speed)
{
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

bool ExportLayout::isEmpty() const
{
    return clips.empty() || outputLength <= 0.05;
}

double ExportLayout::progressAt(double pts) const
{
    const double total = totalDuration();
    return total > 0 ? std::min(1.0, pts / total) : 0.0;
}

std::optional<std::size_t> ExportLayout::dwellClip(const DwellPause& dwell) const
{
    for (std::size_t i = 0; i < clips.size(); ++i) {
        if (clips[i].end > dwell.time - kDueTolerance)
            return i;
    }
    return std::nullopt;
}

std::vector<AudioPiece> ExportLayout::audioPieces() const
{
    std::vector<AudioPiece> pieces;
    double dwellsBefore = 0;
    std::size_t nextDwell = 0;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const KeptClip& clip = clips[i];
        double from = clip.start;
        auto place = [&](double until) {
            if (until > from)
                pieces.push_back({from, until, clip.speed,
                                  enterHold + dwellsBefore + clip.outputStart + (from - clip.start) / clip.speed});
            from = std::max(from, until);
        };
        while (nextDwell < dwells.size() && dwellClip(dwells[nextDwell]) == i) {
            place(std::clamp(dwells[nextDwell].time, clip.start, clip.end));
            dwellsBefore += dwells[nextDwell].duration;
            ++nextDwell;
        }
        place(clip.end);
    }
    return pieces;
}

double ExportLayout::writtenDuration() const
{
    double reached = 0;
    for (const DwellPause& dwell : dwells) {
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
    return std::max(1LL, nearestCount(double(fps) * seconds));
}

} // namespace ostrel
