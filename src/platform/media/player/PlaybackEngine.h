#pragma once

#include "platform/media/player/AudioOutput.h"
#include "platform/media/player/AudioWorker.h"
#include "platform/media/player/MediaItem.h"
#include "platform/media/player/PlaybackClock.h"
#include "platform/media/player/VideoWorker.h"

#include <functional>
#include <memory>

namespace ostrel::player {

// The decoders, threads and clock of one item inside a player. Made when an
// item goes into a player and destroyed (threads joined) when it leaves, so
// a parked item holds no decoder. Called on the main thread; the callbacks
// run on the worker threads.
class PlaybackEngine {
public:
    struct Callbacks {
        std::function<void(uint64_t ticket)> seekDone;
        std::function<void()> audioDrained;
        // Damage met while decoding, with FFmpeg's error code: at most once
        // from each of the video and the audio thread.
        std::function<void(int ffmpegError)> damaged;
        // A decoded picture became available (video thread).
        std::function<void()> frameAdded;
    };

    // Takes over the demuxer the item's probe opened, when it still holds it.
    PlaybackEngine(MediaItem& item, Callbacks callbacks);
    ~PlaybackEngine();

    // Turns the audio path on or off (off for a muted movie with video, whose
    // sound nobody hears). Returns whether audio now drives the clock.
    bool setAudioEnabled(bool enabled, float volume);
    void setVolume(float volume);

    double now() const { return clock_.now(); }
    bool hasVideo() const { return video_ != nullptr; }
    bool followsAudio() const { return clock_.followsAudio(); }
    // The output broke while playing: continue on the system clock.
    bool audioFailed() const;
    // The output is broken (the audio server went away), playing or not: a
    // run started now would be silent.
    bool outputBroken() const;

    // Stops at `seconds` (paused, or waiting for a seek).
    void hold(double seconds);
    // Plays from `seconds` at `rate`.
    void run(double seconds, double rate);
    // Plays `program` (which starts where the clock stands).
    void run(PlaybackProgram program);
    // Starts an exact video seek; false when there is no video to wait for.
    // With a stand-in, a nearby picture shows while it runs (VideoWorker).
    bool seekVideo(double seconds, uint64_t ticket, bool withStandIn = false);

    // Has the video thread look at the clock again.
    void wakeDecoder();

    VideoFrame frameAt(double seconds) const;
    uint64_t decodedFrames() const;

private:
    const MediaItem& item_;
    Callbacks callbacks_;
    PlaybackClock clock_;
    std::unique_ptr<AudioOutput> output_;
    std::unique_ptr<AudioWorker> audio_;
    std::unique_ptr<VideoWorker> video_;
};

}  // namespace ostrel::player
