/*
 * Arithmetic on programs, mapping output seconds, as heard, to the player's own time. Both
 * programTime() and programAfter() walk the steps, subtracting each one's length until the output
 * time falls inside a step.
 */
#include "platform/media/player/PlaybackProgram.h"

#include <algorithm>

namespace ostrel::player {

double stepSeconds(const ProgramStep& step)
{
    return step.silenceSeconds + std::max(0.0, step.toSeconds - step.fromSeconds) / step.rate;
}

double programTime(const PlaybackProgram& program, double outputSeconds)
{
    double time = program.steps.empty() ? 0 : program.steps.front().fromSeconds;
    for (const ProgramStep& step : program.steps) {
        const double length = stepSeconds(step);
        // A step with 1 s of silence, then 4 to 10 at rate 2, lasts 4 s; after 2 s the time is 4 +
        // 1 * 2 = 6. Exactly at a step's end, the next step counts.
        if (outputSeconds < length) {
            const double playing = std::max(0.0, outputSeconds - step.silenceSeconds);
            return step.fromSeconds + playing * step.rate;
        }
        outputSeconds -= length;
        time = std::max(step.fromSeconds, step.toSeconds);
    }
    return time;
}

PlaybackProgram programAfter(const PlaybackProgram& program, double outputSeconds)
{
    PlaybackProgram rest{{}, program.silentAfterEnd};
    for (const ProgramStep& step : program.steps) {
        const double length = stepSeconds(step);
        if (outputSeconds >= length) {
            outputSeconds -= length;
            continue;
        }
        ProgramStep first = step;
        if (outputSeconds > 0) {
            // Silence is used up first: 2 s into that same step none is left and it starts at 6.
            // Later steps keep their full length.
            const double silent = std::min(outputSeconds, step.silenceSeconds);
            first.silenceSeconds -= silent;
            first.fromSeconds = std::min(step.toSeconds, step.fromSeconds + (outputSeconds - silent) * step.rate);
            outputSeconds = 0;
        }
        rest.steps.push_back(first);
    }
    return rest;
}

PlaybackProgram plainProgram(double fromSeconds, double rate, double endSeconds)
{
    // A start past the end gives a step of no length, not a backward one.
    return PlaybackProgram{{ProgramStep{0, fromSeconds, std::max(fromSeconds, endSeconds), rate}}, false};
}

double firstRate(const PlaybackProgram& program)
{
    // Steps that only hold silence have no stretch to play and are passed over.
    for (const ProgramStep& step : program.steps)
        if (step.toSeconds > step.fromSeconds)
            return step.rate;
    return 1;
}

}  // namespace ostrel::player
