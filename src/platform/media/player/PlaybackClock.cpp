/*
 * Turns elapsed output time into the media time to show. A run stores a program and a wall-clock
 * anchor; now() and rest() take the output seconds spent so far, from the audio once it is heard
 * and from the system clock before that, and map them through the program. The latest time shown
 * is kept between calls.
 */
#include "platform/media/player/PlaybackClock.h"

#include "platform/media/player/AudioOutput.h"

#include <algorithm>
#include <limits>

namespace ostrel::player {

void PlaybackClock::freeze(double seconds)
{
    std::lock_guard lock(mutex_);
    anchorSeconds_ = lastSeconds_ = seconds;
    rate_ = 0;
    // Once this is cleared the clock no longer calls the output, so its owner may destroy it.
    audio_ = nullptr;
}

void PlaybackClock::run(double fromSeconds, double rate, const AudioOutput* audio,
                        double audioFromSeconds)
{
    // The lead counts output seconds, not media seconds: from 10 at rate 2 with audio starting at
    // 10.5 it is 0.25.
    run(plainProgram(fromSeconds, rate, std::numeric_limits<double>::infinity()), audio,
        rate > 0 ? (audioFromSeconds - fromSeconds) / rate : 0);
}

void PlaybackClock::run(PlaybackProgram program, const AudioOutput* audio, double audioLeadSeconds)
{
    std::lock_guard lock(mutex_);
    anchorSeconds_ = lastSeconds_ = programTime(program, 0);
    rate_ = firstRate(program);
    program_ = std::move(program);
    anchorWall_ = std::chrono::steady_clock::now();
    audio_ = audio;
    audioLeadSeconds_ = audioLeadSeconds;
    audioHeard_ = false;
}

double PlaybackClock::outputSecondsLocked() const
{
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - anchorWall_).count();
    if (audio_) {
        const double played = audio_->playedSeconds();
        if (played > 0) {
            if (!audioHeard_) {
                audioHeard_ = true;
                // With 0.03 s played when 0.13 s have elapsed, the latency is 0.1 s.
                audioStartLatency_ = std::clamp(elapsed - played, 0.0, 0.5);
            }
            return audioLeadSeconds_ + played;
        }
    }
    return elapsed;
}

double PlaybackClock::now() const
{
    std::lock_guard lock(mutex_);
    if (rate_ == 0)
        return anchorSeconds_;
    const double seconds = programTime(program_, outputSecondsLocked());
    // If the audio takes over slightly behind the system clock, the time stands until it catches
    // up.
    lastSeconds_ = std::max(lastSeconds_, seconds);
    return lastSeconds_;
}

PlaybackProgram PlaybackClock::rest() const
{
    std::lock_guard lock(mutex_);
    if (rate_ == 0)
        return {};
    PlaybackProgram rest = programAfter(program_, outputSecondsLocked());
    // An empty rest would read as frozen, so a finished program leaves a step of no length.
    if (rest.steps.empty()) {
        const double end = std::max(lastSeconds_, programTime(program_, std::numeric_limits<double>::infinity()));
        rest.steps.push_back(ProgramStep{0, end, end, rate_});
    } else {
        // The time shown never steps back, so neither does what is played.
        ProgramStep& first = rest.steps.front();
        if (first.silenceSeconds == 0 && lastSeconds_ > first.fromSeconds && lastSeconds_ <= first.toSeconds)
            first.fromSeconds = lastSeconds_;
    }
    return rest;
}

double PlaybackClock::rate() const
{
    std::lock_guard lock(mutex_);
    return rate_;
}

bool PlaybackClock::followsAudio() const
{
    std::lock_guard lock(mutex_);
    return audio_ != nullptr;
}

double PlaybackClock::audioStartLatency() const
{
    std::lock_guard lock(mutex_);
    return audioStartLatency_;
}

}  // namespace ostrel::player
