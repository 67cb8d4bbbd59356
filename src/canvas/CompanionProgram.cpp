/*
 * Builds the list of steps a track's player renders ahead, and measures how much output lies
 * between two source times. Silence has no step of its own: lead time, pauses and the stretch
 * before the track begins add up in one running value, which the next sounding step carries and
 * resets. So the order in which clips and pauses are walked decides where silence is heard.
 */
#include "canvas/CompanionProgram.h"

#include "platform/media/player/CompanionFollow.h"

#include <algorithm>

namespace ostrel {

player::PlaybackProgram companionProgram(const CompanionEdit& edit, double sourceSeconds, double offsetSeconds,
                                         double leadSilenceSeconds)
{
    player::PlaybackProgram program;
    double silence = std::max(0.0, leadSilenceSeconds);
    // Source seconds `from` to `to` at `speed`; what lies before the track's
    // start is silence of the same length.
    auto play = [&](double from, double to, double speed) {
        if (to <= from)
            return;
        double ownFrom = from - offsetSeconds;
        const double ownTo = to - offsetSeconds;
        if (ownTo <= 0) {
            silence += (to - from) / speed;
            return;
        }
        // With offset 2, source 0 to 6 at speed 2 gives own time -2 to 4: one second of silence,
        // then a step from 0 to 4.
        if (ownFrom < 0) {
            silence += -ownFrom / speed;
            ownFrom = 0;
        }
        program.steps.push_back(player::ProgramStep{silence, ownFrom, ownTo, speed});
        silence = 0;
    };
    auto pause = edit.pauses.begin();
    for (const Clip& clip : edit.clips) {
        if (clip.end <= sourceSeconds)
            continue;
        const double speed = edit.speed(clip);
        double from = std::max(clip.start, sourceSeconds);
        // The iterator runs on across clips, so each pause is used once. One that falls in a cut
        // is moved to the next clip's start.
        for (; pause != edit.pauses.end() && pause->time < clip.end; ++pause) {
            const double at = std::max(pause->time, from);
            play(from, at, speed);
            silence += pause->duration;
            from = at;
        }
        play(from, clip.end, speed);
    }
    // Nothing left to play: the time stands where it is, silent.
    if (program.steps.empty()) {
        const double own = player::companionSeconds(sourceSeconds, offsetSeconds);
        program.steps.push_back(player::ProgramStep{silence, own, own, 1});
    }
    return program;
}

double editSeconds(const CompanionEdit& edit, double from, double to)
{
    if (to < from)
        return -editSeconds(edit, to, from);
    double seconds = 0;
    for (const Clip& clip : edit.clips) {
        // Clips 0–4 at speed 1 and 6–10 at speed 2, measured from 2 to 8, give 2 + 1 = 3.
        const double overlap = std::min(to, clip.end) - std::max(from, clip.start);
        if (overlap > 0)
            seconds += overlap / edit.speed(clip);
    }
    return seconds;
}

} // namespace ostrel
