#pragma once
// Writes the microphone's sound into the companion file "<base> audio.m4a":
// mono AAC at 48 000 Hz and 128 kbit/s, whatever the microphone delivers
// (converted with swresample). The file is created by the first chunk that
// arrives after setPendingPath(), whatever it holds; its time zero is that
// chunk's capture time less the encoder's lead-in. Fragmented, so what was
// written survives a crash or a full disk. At the end it can wait for the
// sound its source still holds, up to a given instant (endRecording()).
//
// Threads: every call and field belongs to the microphone's serial capture
// queue; nothing here locks. onFirstSample runs on that queue; log lines go
// through CaptureLog.
// Failure: a file that cannot be created, or a write that fails (a full
// disk), is told once through onFailure with the reason; a failed write is
// also logged once ("audio: writer FAILED: ..."); the end reports false.

#include "platform/media/AacFileWriter.h"
#include "platform/media/AudioChunk.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace ostrel {

class AudioWriter {
public:
    static constexpr media::AudioEncoder::Settings kSettings{48000, 1, 128000};

    void captureOutput(const media::AudioChunk& chunk);
    // completion(true) exactly when the file was finished completely; runs
    // on the capture queue.
    void endRecordingSync(std::function<void(bool finished)> completion);
    // Ends once the file holds what was captured up to keepUntilNs (steady
    // clock): a source that holds sound back delivers it after the stop, so
    // the chunks still to come are written up to that instant and cut
    // there. At once without keepUntilNs, when nothing is being written or
    // the file already reaches it. The ticket names this end for endNow().
    void endRecording(std::optional<std::int64_t> keepUntilNs, std::function<void(bool finished)> completion,
                      std::uint64_t ticket = 0);
    // Ends a waiting end with what the file has (its source went away).
    void endNow(std::uint64_t ticket);
    // The same when no chunk came for stallNs: a source that stopped
    // delivering holds nothing more.
    void endIfStalled(std::uint64_t ticket, std::int64_t stallNs);
    void setPendingPath(std::optional<QString> path) { pendingPath_ = std::move(path); }

    // The wall-clock date at which the file's time zero was captured.
    std::function<void(const QDateTime& date)> onFirstSample;
    // The file could not be made or written (once per recording): what the
    // user is told. Runs on the capture queue.
    std::function<void(const QString& message)> onFailure;

private:
    void write(const media::AudioChunk& chunk);
    void fail(const QString& message);

    std::unique_ptr<media::AacFileWriter> writer_;
    bool failed_ = false;
    std::optional<QString> pendingPath_;
    bool sessionStarted_ = false;
    bool loggedFailure_ = false;
    bool toldFailure_ = false;
    std::int64_t writtenUntilNs_ = INT64_MIN; // capture time the file reaches
    std::int64_t lastChunkNs_ = 0;            // steady time the last chunk came
    // A stop waiting for the sound up to the movie's end.
    std::optional<std::int64_t> keepUntilNs_;
    std::function<void(bool finished)> endingCompletion_;
    std::uint64_t endingTicket_ = 0;
    std::int64_t endingSinceNs_ = 0;
};

} // namespace ostrel
