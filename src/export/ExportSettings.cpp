/*
 * Turns the snapshot's clips, dwells and card holds into the plain ranges, pauses and hold lengths
 * that ExportLayout::make takes. The holds come from the composer, so without one both are 0.
 */
#include "export/ExportSettings.h"

namespace ostrel {

ExportLayout ExportSettings::layout() const
{
    std::vector<ClipRange> ranges;
    ranges.reserve(clips.size());
    for (const Clip& clip : clips)
        ranges.push_back({clip.start, clip.end, clip.speed});
    std::vector<DwellPause> pauses;
    pauses.reserve(dwells.size());
    for (const Dwell& dwell : dwells)
        pauses.push_back({dwell.time, dwell.duration});
    return ExportLayout::make(ranges, pauses, enterHold(), exitHold());
}

double ExportSettings::enterHold() const
{
    // The composer test comes first because the other two dereference it.
    if (!composer || !composer->enterHold || composer->enterAnimation == CardAnimationType::None)
        return 0;
    return composer->enterDuration;
}

double ExportSettings::exitHold() const
{
    if (!composer || !composer->exitHold || composer->exitAnimation == CardAnimationType::None)
        return 0;
    return composer->exitDuration;
}

} // namespace ostrel
