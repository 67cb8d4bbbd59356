#pragma once
// One running device recording: the device's pictures and sound (its own
// audio stream, or the audio server's source of the same hardware) written
// into a fragmented movie. Time zero of the movie is the first picture; the
// sound is lined up against it from its capture times.
//
// Threads: made, started and stopped on the main thread. Pictures arrive on
// the device session's reader thread and sound on the audio connection's
// thread; both are posted to the recording's serial queue, which alone
// touches the writer and the alignment state. finish() blocks until the
// queue has written everything and the movie is closed.
// Failure: the writer's failures are kept (lastError()); what was written
// stays readable.

#include "capture/AudioSource.h"
#include "capture/DeviceSession.h"
#include "capture/SerialQueue.h"
#include "platform/media/DeviceMovieWriter.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace ostrel {

class DeviceRecording {
public:
    // The writer's audio format follows the sound that will feed it.
    static std::unique_ptr<DeviceRecording> create(const QString& moviePath, const media::DeviceInput& input,
                                                   const std::optional<PulseSourceInfo>& pairedAudio,
                                                   QString* error);
    ~DeviceRecording();

    // Starts reading: the session runs the opened input; sound from the paired
    // source when the input has none (failure there leaves the movie silent
    // and returns the message).
    QString start(DeviceSession& session, std::unique_ptr<media::DeviceInput> input,
                  const std::optional<PulseSourceInfo>& pairedAudio);
    // Called once, on the recording's queue, with the capture time of the
    // first picture (the movie's time zero). Set before start().
    std::function<void(std::int64_t zeroNs)> onFirstPicture;
    // Stops the sound and closes the movie. True when everything was written.
    bool finish();
    // The capture time of the movie's time zero, once the first picture came.
    std::optional<std::int64_t> zeroNs() const;
    QString lastError() const;

private:
    DeviceRecording() = default;
    void writePicture(const media::DeviceFrame& frame);
    void writeSound(const media::DeviceFrame* frame, const media::AudioChunk* chunk, std::int64_t captureNs);

    std::unique_ptr<media::DeviceMovieWriter> writer_;
    std::unique_ptr<AudioSource> audio_;
    // The queue's own state:
    bool audioStarted_ = false;
    mutable std::mutex zeroMutex_; // guards zeroNs_, read from the main thread
    std::optional<std::int64_t> zeroNs_;
    std::atomic<bool> closing_{false};
    SerialQueue queue_{QStringLiteral("app.ostrel.device.session")}; // last: dies first
};

} // namespace ostrel
