#pragma once
// What the screen recorder needs of the system-audio writer: something that
// listens to the system's audio output from its creation on, records it into
// a file from the moment the movie's clock starts, and tells at the end
// whether a complete file exists. The factory makes one for a file path; it
// may return nullptr when system audio cannot be recorded. A track whose
// file cannot be created calls onFailure once with the reason, on a thread
// of its own, and records nothing; one whose sound stops coming in (the
// audio server gone) calls onEnded once with the reason, on a thread of its
// own, and keeps what it recorded.
//
// The recorder calls, from its own thread and in this order:
// waitUntilListening(), startClock() just before the movie's first picture,
// finish(); endAt() may come before finish(), from any thread.

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace ostrel {

class SystemAudioTrack {
public:
    virtual ~SystemAudioTrack() = default;
    // Blocks until the sound comes in, at most `limit`; false when it did
    // not. (An audio server playing at a long latency sends a new listener
    // nothing until its current stretch is out, up to two seconds.)
    virtual bool waitUntilListening(std::chrono::milliseconds limit)
    {
        (void)limit;
        return true;
    }
    // The movie starts now: the file begins with the sound of this moment,
    // and what was heard before is left out.
    virtual void startClock() {}
    // Stops recording and completes the file; false when no complete file
    // exists (nothing was heard, or writing failed). Called once, blocking.
    virtual bool finish() = 0;
    // The movie ended at this steady-clock instant, ahead of finish(): sound
    // captured after it is not kept. Any thread.
    virtual void endAt(std::int64_t steadyNs) { (void)steadyNs; }
};

using SystemAudioTrackFactory = std::function<std::unique_ptr<SystemAudioTrack>(
    const QString& path, std::function<void(const QString& reason)> onFailure,
    std::function<void(const QString& reason)> onEnded)>;

} // namespace ostrel
