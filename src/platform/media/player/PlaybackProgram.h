#pragma once

#include <vector>

namespace ostrel::player {

// One stretch of what a player plays, in the player's own time: first
// `silenceSeconds` of silence with the time standing at `fromSeconds` (a
// pause, an intro held still, the part of an edit before the medium starts),
// then its own time from `fromSeconds` to `toSeconds` at `rate`.
struct ProgramStep {
    double silenceSeconds = 0;
    double fromSeconds = 0;
    double toSeconds = 0;
    double rate = 1;

    bool operator==(const ProgramStep&) const = default;
};

// What a player plays from its start on, in the order heard: the clips of an
// edit at their speeds with their pauses, jumps over what is cut and holds,
// rendered ahead as one unbroken sound, as an export joins them. After the
// last step the sound goes on silent with the time standing at its end
// (`silentAfterEnd`), or the item ends there.
struct PlaybackProgram {
    std::vector<ProgramStep> steps;
    bool silentAfterEnd = true;

    bool operator==(const PlaybackProgram&) const = default;
};

// Output seconds one step lasts.
double stepSeconds(const ProgramStep& step);
// The player's own time once `outputSeconds` of the program have been heard.
double programTime(const PlaybackProgram& program, double outputSeconds);
// What is left of the program after its first `outputSeconds`.
PlaybackProgram programAfter(const PlaybackProgram& program, double outputSeconds);
// A plain run: from `fromSeconds` at `rate` until the item ends at `endSeconds`.
PlaybackProgram plainProgram(double fromSeconds, double rate, double endSeconds);
// The rate of the first stretch, 1 when there is none.
double firstRate(const PlaybackProgram& program);

}  // namespace ostrel::player
