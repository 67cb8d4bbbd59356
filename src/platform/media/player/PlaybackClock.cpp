#include "platform/media/player/PlaybackClock.h"

#include "platform/media/player/AudioOutput.h"

namespace ostrel::player {

void PlaybackClock::freeze(double seconds)
{
    std::lock_guard lock(mutex_);
    anchorSeconds_ = seconds;
    rate_ = 0;
    audio_ = nullptr;
}

void PlaybackClock::run(double fromSeconds, double rate, const AudioOutput* audio)
{
    std::lock_guard lock(mutex_);
    anchorSeconds_ = fromSeconds;
    rate_ = rate;
    anchorWall_ = std::chrono::steady_clock::now();
    audio_ = audio;
}

double PlaybackClock::now() const
{
    std::lock_guard lock(mutex_);
    if (rate_ == 0)
        return anchorSeconds_;
    const double elapsed = audio_ ? audio_->playedSeconds()
                                  : std::chrono::duration<double>(
                                        std::chrono::steady_clock::now() - anchorWall_)
                                        .count();
    return anchorSeconds_ + elapsed * rate_;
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

}  // namespace ostrel::player
