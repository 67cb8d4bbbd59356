#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace ostrel::player {

// Where a player's sound goes: interleaved 32-bit float samples, played in
// segments. A segment starts with begin() and ends with reset() (from any
// thread) or when the next begin() replaces it. Writing and draining happen on
// the player's audio thread; playedSeconds() and reset() may be called from
// any thread.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Starts a new segment at `sampleRate` with `channels`, dropping anything
    // still queued. False when the output cannot play.
    virtual bool begin(int sampleRate, int channels) = 0;
    // Queues `frames` frames, waiting for room. False when the segment ended
    // meanwhile (reset()) or the output failed.
    virtual bool write(const float* samples, int frames) = 0;
    // Waits until everything queued was heard; false when reset meanwhile.
    virtual bool drain() = 0;
    // Ends the current segment at once: queued audio is dropped and a
    // waiting write() or drain() returns false.
    virtual void reset() = 0;
    // Seconds of the current segment already heard at the speakers (the
    // output latency taken off); 0 before the first sample is heard and
    // after reset().
    virtual double playedSeconds() const = 0;
    // Whether the output broke (the audio server went away).
    virtual bool failed() const = 0;
    // Gain from 0 (silent) to 1 that the audio server applies to what it
    // plays, queued audio included, so that a change is heard at once
    // however far ahead the output is fed; kept for the segments to come.
    virtual void setVolume(float volume) = 0;
};

}  // namespace ostrel::player
