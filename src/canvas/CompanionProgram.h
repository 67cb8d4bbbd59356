#pragma once
// The sound of one audio track for playing the edit on from a source time,
// as its player renders it ahead: each clip at its speed, the jumps over
// what is cut, the pauses still ahead as silence, and silence before the
// track's own start, in the track's own time. The export joins the same
// pieces the same way.

#include "model/Clip.h"
#include "model/Dwell.h"
#include "platform/media/player/PlaybackProgram.h"

#include <functional>
#include <vector>

namespace ostrel {

struct CompanionEdit {
    std::vector<Clip> clips;        // in playing order
    std::vector<Dwell> pauses;      // still to play, in time order
    std::function<double(const Clip&)> speed;
};

// From source time `sourceSeconds` for a track starting `offsetSeconds`
// after the screen movie, after `leadSilenceSeconds` of silence (an intro
// held still, the rest of a pause).
player::PlaybackProgram companionProgram(const CompanionEdit& edit, double sourceSeconds, double offsetSeconds,
                                         double leadSilenceSeconds);

// Seconds of the edit's output between two source times, negative when `to`
// lies before `from`: what lies between clips counts nothing, each clip's
// part its length divided by its speed. Pauses are left out.
double editSeconds(const CompanionEdit& edit, double from, double to);

} // namespace ostrel
