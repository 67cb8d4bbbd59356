#pragma once

#include "platform/media/player/AudioOutput.h"
#include "platform/media/player/PlaybackProgram.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace ostrel::player {

// The audio thread of one player: renders the item's audio (AudioRenderer)
// and writes it to the output, from a start time at a speed until stopped or
// until the end of the item, which it reports through `onDrained` (called on
// the audio thread once the last sample was heard). The first damage met in
// the file (a rejected packet, a read error, a file whose audio cannot be
// opened) goes to `onDamage` with FFmpeg's error code, on the audio thread.
// start(), stop() and setVolume() are called on the main thread.
class AudioWorker {
public:
    AudioWorker(std::string path, double endSeconds, AudioOutput& output,
                std::function<void()> onDrained, std::function<void(int)> onDamage);
    ~AudioWorker();
    AudioWorker(const AudioWorker&) = delete;
    AudioWorker& operator=(const AudioWorker&) = delete;

    // Ends the current segment at once and starts a new one at `fromSeconds`.
    void start(double fromSeconds, double speed);
    // Ends the current segment at once and starts a new one playing `program`.
    void start(PlaybackProgram program);
    // Ends the current segment at once.
    void stop();
    // Gain, 0 = silent; up to 1 the output applies it (heard at once),
    // above 1 the samples are raised on their way to the output and what
    // then exceeds full scale is clipped.
    void setVolume(float volume);

private:
    void run();
    bool current(uint64_t generation);
    void reportDamage(int ffmpegError);

    std::string path_;
    double endSeconds_;
    AudioOutput& output_;
    std::function<void()> onDrained_;
    std::function<void(int)> onDamage_;
    bool damageReported_ = false;  // audio thread only
    std::atomic<float> volume_ = 1.0f;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<PlaybackProgram> pending_;  // guarded by mutex_
    uint64_t generation_ = 0;       // guarded by mutex_; bumped by every start/stop
    bool quit_ = false;             // guarded by mutex_
    std::thread thread_;
};

}  // namespace ostrel::player
