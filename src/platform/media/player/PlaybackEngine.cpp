/*
 * Joins an item's video worker, audio worker and audio output to one clock, which decides what is
 * shown and heard. Starting a run hands the program to the audio worker and the clock, then wakes
 * the video worker; holding stops the sound and freezes the clock. The clock and the audio worker
 * both use the output without owning it, so the order of teardown matters.
 */
#include "platform/media/player/PlaybackEngine.h"

#include "platform/media/player/ProbedInput.h"
#include "platform/media/player/PulseAudioOutput.h"

#include <algorithm>

namespace ostrel::player {

PlaybackEngine::PlaybackEngine(MediaItem& item, Callbacks callbacks)
    : item_(item), callbacks_(std::move(callbacks))
{
    clock_.freeze(item.resumeSeconds());
    if (item.info().hasVideo)
        video_ = std::make_unique<VideoWorker>(item.path().toStdString(), item.takeProbedInput(), clock_,
                                               callbacks_.seekDone, callbacks_.damaged, callbacks_.frameAdded);
}

PlaybackEngine::~PlaybackEngine()
{
    // The video worker goes first because it reads the clock, which may still ask the output for
    // its played time; the audio worker goes before the output it writes to.
    video_.reset();
    audio_.reset();
    output_.reset();
}

bool PlaybackEngine::setAudioEnabled(bool enabled, float volume)
{
    if (!item_.info().hasAudio)
        enabled = false;
    // Nothing changes, so a run in progress is not interrupted; the volume is not applied here
    // either.
    if (enabled == (audio_ != nullptr))
        return audio_ != nullptr;
    const double seconds = clock_.now();
    // A run goes on with what is left of it (an edit's jumps, speeds and
    // pauses included), with or without its sound.
    PlaybackProgram rest = clock_.rest();
    // The clock must let go of the output before it goes.
    clock_.freeze(seconds);
    audio_.reset();
    output_.reset();
    if (enabled) {
        output_ = PulseAudioOutput::create();
        if (output_) {
            audio_ = std::make_unique<AudioWorker>(item_.path().toStdString(),
                                                   item_.info().durationSeconds, *output_,
                                                   callbacks_.audioDrained, callbacks_.damaged);
            audio_->setVolume(volume);
        }
    }
    // Also reached when no output could be made: the run then goes on by the system clock. A
    // paused player has an empty rest and stays frozen.
    if (!rest.steps.empty())
        run(std::move(rest));
    return audio_ != nullptr;
}

void PlaybackEngine::setVolume(float volume)
{
    if (audio_)
        audio_->setVolume(volume);
}

bool PlaybackEngine::audioFailed() const
{
    return output_ && clock_.followsAudio() && output_->failed();
}

bool PlaybackEngine::outputBroken() const
{
    return output_ && output_->failed();
}

void PlaybackEngine::hold(double seconds)
{
    if (audio_)
        audio_->stop();
    clock_.freeze(seconds);
    if (video_)
        video_->wake();
}

void PlaybackEngine::run(double seconds, double rate)
{
    run(plainProgram(seconds, rate, item_.info().durationSeconds));
}

void PlaybackEngine::run(PlaybackProgram program)
{
    const bool withAudio = audio_ && !output_->failed();
    if (!withAudio) {
        clock_.run(std::move(program), nullptr, 0);
    } else {
        // Start the sound where the clock will be when it is first heard.
        const double lead = clock_.audioStartLatency();
        // With a lead of 0.1 s, a run from 10 at rate 2 starts its sound at 10.2. This comes
        // before the program is moved into the clock.
        audio_->start(programAfter(program, lead));
        clock_.run(std::move(program), output_.get(), lead);
    }
    if (video_)
        video_->wake();
}

bool PlaybackEngine::seekVideo(double seconds, uint64_t ticket, bool withStandIn)
{
    // False means no seek was started, so the caller must not wait for one.
    if (!video_)
        return false;
    video_->seek(seconds, ticket, withStandIn);
    return true;
}

void PlaybackEngine::wakeDecoder()
{
    if (video_)
        video_->wake();
}

VideoFrame PlaybackEngine::frameAt(double seconds) const
{
    return video_ ? video_->frameAt(seconds) : VideoFrame();
}

uint64_t PlaybackEngine::decodedFrames() const
{
    return video_ ? video_->decodedFrames() : 0;
}

}  // namespace ostrel::player
