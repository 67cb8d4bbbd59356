#pragma once

#include "platform/media/player/PlaybackProgram.h"

#include <chrono>
#include <mutex>

namespace ostrel::player {

class AudioOutput;

// The media time a player shows. Frozen while paused or seeking; while
// running it advances with the system clock, and with the audio output's
// played time (which already counts the output latency) once the audio is
// heard, through the program being played (a plain run, or an edit's
// stretches, jumps and pauses). The audio starts a predicted start-up latency ahead of the clock, so
// the hand-over from the system clock to the audio is nearly seamless; the
// clock never steps back while running.
// Thread-safe: the player sets it on the main thread, workers read it.
class PlaybackClock {
public:
    void freeze(double seconds);
    // Runs from `fromSeconds` at `rate`. With `audio`, the output's current
    // segment starts at media time `audioFromSeconds` and the clock follows
    // it once it is heard.
    void run(double fromSeconds, double rate, const AudioOutput* audio = nullptr,
             double audioFromSeconds = 0);
    // Runs through `program`. With `audio`, the output's current segment
    // starts `audioLeadSeconds` into the program and the clock follows it
    // once it is heard.
    void run(PlaybackProgram program, const AudioOutput* audio, double audioLeadSeconds);
    double now() const;
    // What is left to play of the program it runs, from where it stands (the
    // program's rest, standing at the current time once it is over); empty
    // while frozen.
    PlaybackProgram rest() const;
    double rate() const;
    bool followsAudio() const;
    // Seconds from the last run() until its audio was first heard, as
    // measured; the prediction for the next start.
    double audioStartLatency() const;

private:
    // Seconds of the program heard since the last run(); mutex_ held.
    double outputSecondsLocked() const;

    mutable std::mutex mutex_;
    // All fields guarded by mutex_.
    double anchorSeconds_ = 0;
    double rate_ = 0;  // 0 while frozen
    PlaybackProgram program_;
    std::chrono::steady_clock::time_point anchorWall_;
    const AudioOutput* audio_ = nullptr;
    double audioLeadSeconds_ = 0;
    mutable bool audioHeard_ = false;
    mutable double lastSeconds_ = 0;
    mutable double audioStartLatency_ = 0.02;
};

}  // namespace ostrel::player
