#pragma once
// Writes the system's sound (what the speakers play) into an AAC file beside
// the screen movie: "<movie base name> system.m4a".
//
// The file's format follows the first chunk that has one: its sample rate
// and channel count, AAC at 160 kbit/s. The file is created with that first
// chunk, and its time zero is that chunk's capture time; later chunks are
// timed by their sample count, so nothing is resampled or shifted. (The
// encoder's priming lead-in plays before the first sample; firstSampleNs()
// accounts for it.)
// The file is fragmented: what was written survives a crash or a full disk.
//
// Feeding it: AudioSource::openSystemAudio(connection, [&writer](media::AudioChunk c) {
// writer.append(std::move(c)); }, onFailure, &error) records the default
// sink's monitor; drop the source before calling finish().
//
// Threads: every field belongs to the writer's own serial queue
// ("app.ostrel.systemaudio.writer"). append() and finish() only queue work
// and return at once, so the audio source's thread never waits for encoding;
// both may be called from any thread. finish()'s completion runs on the
// writer's queue. Destroying the writer drops the chunks still queued and
// completes a pending finish() with false.
//
// Failure: chunks without a format are dropped (set-up is tried again with
// the next one). A file that cannot be created (a link or a folder in its
// place, no room) is not tried again: onFailure, when given, hears the
// reason once, on the writer's queue, and every later chunk is dropped. A
// file that cannot be written makes the chunks drop. finish() reports
// whether a complete file exists (false when nothing was written or anything
// failed), and the owner then treats the system audio as absent. lastError()
// keeps the library's message for the log.

#include "capture/Completion.h"
#include "capture/SerialQueue.h"
#include "platform/media/AacFileWriter.h"
#include "platform/media/AudioChunk.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace ostrel {

class SystemAudioWriter {
public:
    static constexpr int kBitRate = 160000;

    explicit SystemAudioWriter(const QString& path, std::function<void(const QString& reason)> onFailure = {});
    ~SystemAudioWriter();
    SystemAudioWriter(const SystemAudioWriter&) = delete;
    SystemAudioWriter& operator=(const SystemAudioWriter&) = delete;

    const QString& path() const { return path_; }

    // Queues one chunk and returns at once. Dropped when more than about two
    // seconds of sound already wait (the encoder is behind) or after finish().
    void append(media::AudioChunk chunk);
    // Finishes the file after the chunks queued before it. Call at most once,
    // after the last append(). completion(true) exactly when the file is complete.
    void finish(std::function<void(bool completed)> completion);

    // Capture time (steady_clock ns) of the file's time zero, once written:
    // the first sample's capture time less the encoder's lead-in.
    std::optional<std::int64_t> firstSampleNs() const;
    QString lastError() const;

private:
    void handle(const media::AudioChunk& chunk);
    void setup(const media::AudioChunk& chunk);
    void finishOnQueue(const Completion& completion);

    const QString path_;
    const std::function<void(const QString&)> onFailure_;
    std::atomic<bool> finishing_{false};
    std::atomic<int> queuedChunks_{0};
    // The writer's queue only:
    std::unique_ptr<media::AacFileWriter> writer_;
    bool started_ = false;
    bool cannotCreate_ = false; // the file could not be made: no more tries
    mutable std::mutex reportMutex_; // guards the two below, read from other threads
    std::optional<std::int64_t> firstSampleNs_;
    QString lastError_;
    SerialQueue queue_{QStringLiteral("app.ostrel.systemaudio.writer")}; // last: dies first
};

} // namespace ostrel
