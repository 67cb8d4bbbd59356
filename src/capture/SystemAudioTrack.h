#pragma once
// What the screen recorder needs of the system-audio writer: something that
// records the system's audio output into a file from its creation on, and
// tells at the end whether a complete file exists. The factory makes one for
// a file path; it may return nullptr when system audio cannot be recorded.
// A track whose file cannot be created calls onFailure once with the reason,
// on a thread of its own, and records nothing.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace ostrel {

class SystemAudioTrack {
public:
    virtual ~SystemAudioTrack() = default;
    // Stops recording and completes the file; false when no complete file
    // exists (nothing was heard, or writing failed). Called once, blocking.
    virtual bool finish() = 0;
    // The movie ended at this steady-clock instant, ahead of finish(): sound
    // captured after it is not kept. Any thread.
    virtual void endAt(std::int64_t steadyNs) { (void)steadyNs; }
};

using SystemAudioTrackFactory = std::function<std::unique_ptr<SystemAudioTrack>(
    const QString& path, std::function<void(const QString& reason)> onFailure)>;

} // namespace ostrel
