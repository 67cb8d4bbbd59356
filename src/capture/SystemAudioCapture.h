#pragma once
// The screen recorder's system-audio track: the default sink's monitor
// (AudioSource::openSystemAudio) fed into a SystemAudioWriter for one file.
// It listens from create() on and records from startClock() on; finish()
// stops the source first, so no chunk arrives after the writer's finish,
// then waits for the writer.
//
// Threads: create(), waitUntilListening(), startClock() and finish() from any
// one thread; the source's chunks go straight to the writer's own queue. Destroying it without finish() drops
// what was still queued and leaves any partial file to the owner.
// Failure: create() returns nullptr when the audio server or the sink's
// monitor is not there (the reason goes to the capture log); a sink that
// vanishes later ends the sound early and is told through onEnded, and
// finish() tells whether a complete file exists.

#include "capture/AudioSource.h"
#include "capture/SystemAudioTrack.h"
#include "capture/SystemAudioWriter.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace ostrel {

class SystemAudioCapture : public SystemAudioTrack {
public:
    // onFailure: the writer's, told once when the file cannot be created;
    // onEnded: told once when the sound stops coming in.
    static std::unique_ptr<SystemAudioCapture> create(const QString& path, QString* error,
                                                      std::function<void(const QString&)> onFailure = {},
                                                      std::function<void(const QString&)> onEnded = {});
    // The screen recorder's default: create(), with a failure logged.
    static SystemAudioTrackFactory factory();

    bool waitUntilListening(std::chrono::milliseconds limit) override;
    void startClock() override;
    // Blocks until the file is complete or given up; a second call returns false.
    bool finish() override;
    void endAt(std::int64_t steadyNs) override { endNs_ = steadyNs; }

private:
    // A quiet stretch (or an overlap) longer than this is filled (or cut).
    static constexpr int kGapToleranceMs = 30;

    SystemAudioCapture(const QString& path, std::function<void(const QString&)> onFailure);
    void deliver(media::AudioChunk chunk); // the audio connection's thread

    std::unique_ptr<SystemAudioWriter> writer_;
    std::unique_ptr<AudioSource> source_; // after the writer: stops feeding it before it goes
    bool finished_ = false;
    std::atomic<std::int64_t> startNs_{0}; // the movie's start; 0 until startClock()
    std::mutex listeningMutex_; // guards listening_
    std::condition_variable listeningChanged_;
    bool listening_ = false; // sound has come in
    std::atomic<std::int64_t> endNs_{INT64_MAX}; // the movie's end: nothing after it is kept
    std::int64_t nextNs_ = 0; // capture time the next chunk should have; audio thread only
};

} // namespace ostrel
