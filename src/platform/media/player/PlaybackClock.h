#pragma once

#include <chrono>
#include <mutex>

namespace ostrel::player {

class AudioOutput;

// The media time a player shows. Frozen while paused or seeking; while
// running it advances with the audio output's played time (which already
// counts the output latency) when there is one, else with the system clock.
// Thread-safe: the player sets it on the main thread, workers read it.
class PlaybackClock {
public:
    void freeze(double seconds);
    // Runs from `fromSeconds` at `rate`. With `audio`, time moves only as that
    // output's current segment is heard.
    void run(double fromSeconds, double rate, const AudioOutput* audio);
    double now() const;
    double rate() const;
    bool followsAudio() const;

private:
    mutable std::mutex mutex_;
    double anchorSeconds_ = 0;  // guarded by mutex_
    double rate_ = 0;           // guarded by mutex_; 0 while frozen
    std::chrono::steady_clock::time_point anchorWall_;  // guarded by mutex_
    const AudioOutput* audio_ = nullptr;                 // guarded by mutex_
};

}  // namespace ostrel::player
