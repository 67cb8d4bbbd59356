/*
 * Turns microphone chunks into one audio file at a time and decides when that file ends.
 * captureOutput() feeds write(), which creates the file on the first chunk after a path was set.
 * endRecording() either closes at once or leaves a completion waiting; while one waits,
 * captureOutput() cuts the sound at the requested instant and then calls endNow(). Both ways lead
 * to endRecordingSync(), which resets the state for the next file and reports the result.
 */
#include "capture/AudioWriter.h"

#include "capture/CaptureClock.h"
#include "capture/CaptureLog.h"

#include <algorithm>

namespace ostrel {
namespace {

QString orUnknown(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("unknown") : text;
}

} // namespace

void AudioWriter::fail(const QString& message)
{
    if (toldFailure_)
        return;
    toldFailure_ = true;
    if (onFailure)
        onFailure(message);
}

void AudioWriter::captureOutput(const media::AudioChunk& chunk)
{
    lastChunkNs_ = steadyNowNs();
    if (!endingCompletion_) {
        write(chunk);
        return;
    }
    // Stopping: what the source still held up to the movie's end comes in
    // now; anything later is not the recording's.
    const std::int64_t untilNs = *keepUntilNs_;
    if (chunk.captureNs < untilNs && chunk.frames() > 0) {
        // Frames that lie before the end: with 5 ms left at 48000 Hz, 240. A chunk of 480 frames
        // is then cut to its first 240.
        const std::size_t before = std::size_t((untilNs - chunk.captureNs) * chunk.sampleRate / 1'000'000'000);
        if (before < chunk.frames()) {
            media::AudioChunk head = chunk;
            head.samples.resize(before * std::size_t(chunk.channels));
            write(head);
        } else {
            write(chunk);
        }
    }
    // A rate of 0 would divide by zero; such a chunk counts as ending where it starts.
    const std::int64_t chunkEndNs
        = chunk.captureNs + (chunk.sampleRate > 0 ? std::int64_t(chunk.frames()) * 1'000'000'000 / chunk.sampleRate : 0);
    // A chunk wholly past the end writes nothing but still ends the wait, since it shows that the
    // source has got that far.
    if (chunkEndNs >= untilNs || failed_)
        endNow(endingTicket_);
}

void AudioWriter::write(const media::AudioChunk& chunk)
{
    if (pendingPath_) {
        const QString path = *pendingPath_;
        // Cleared before the attempt, so a file that cannot be created is tried once, not again
        // for each chunk.
        pendingPath_.reset();
        QString error;
        writer_ = media::AacFileWriter::create(path, kSettings, &error);
        failed_ = false;
        sessionStarted_ = false;
        toldFailure_ = false;
        if (!writer_)
            fail(QStringLiteral("The microphone is not recorded: ") + orUnknown(error));
    }
    if (writer_ && !failed_) {
        if (!sessionStarted_) {
            sessionStarted_ = true;
            // The lead-in as time: 1024 frames at 48000 Hz, for example, would put the file's time
            // zero about 21.3 ms before the chunk.
            const std::int64_t leadInNs = writer_->leadInFrames() * 1'000'000'000 / kSettings.sampleRate;
            if (onFirstSample)
                onFirstSample(wallDateOf(chunk.captureNs - leadInNs));
        }
        if (chunk.frames() > 0
            && !writer_->write(chunk.samples.data(), chunk.frames(), chunk.sampleRate, chunk.channels)) {
            failed_ = true;
            fail(QStringLiteral("The microphone stopped recording: ") + orUnknown(writer_->lastError()));
        }
        if (chunk.sampleRate > 0)
            writtenUntilNs_ = chunk.captureNs + std::int64_t(chunk.frames()) * 1'000'000'000 / chunk.sampleRate;
        return;
    }
    if (writer_ && failed_ && !loggedFailure_) {
        loggedFailure_ = true;
        CaptureLog::log(QStringLiteral("audio: writer FAILED: ") + orUnknown(writer_->lastError()));
    }
}

void AudioWriter::endRecording(std::optional<std::int64_t> keepUntilNs, std::function<void(bool finished)> completion,
                               std::uint64_t ticket)
{
    // Nothing more to wait for: no end asked for, nothing being written and
    // nothing on its way, a failed file, or the file already past the end.
    const bool waiting = writer_ || pendingPath_;
    if (!keepUntilNs || !waiting || failed_ || writtenUntilNs_ >= *keepUntilNs) {
        endRecordingSync(std::move(completion));
        return;
    }
    keepUntilNs_ = keepUntilNs;
    endingCompletion_ = std::move(completion);
    endingTicket_ = ticket;
    endingSinceNs_ = steadyNowNs();
}

void AudioWriter::endNow(std::uint64_t ticket)
{
    // The ticket keeps a late call meant for an earlier end from closing the present one.
    if (!endingCompletion_ || ticket != endingTicket_)
        return;
    std::function<void(bool)> completion = std::move(endingCompletion_);
    endingCompletion_ = nullptr;
    keepUntilNs_.reset();
    endRecordingSync(std::move(completion));
}

void AudioWriter::endIfStalled(std::uint64_t ticket, std::int64_t stallNs)
{
    // Counted from the later of the last chunk and the stop: with the last chunk at 10 s, the stop
    // at 12 s and a stall of 1 s, the end comes no earlier than 13 s.
    if (endingCompletion_ && steadyNowNs() - std::max(lastChunkNs_, endingSinceNs_) >= stallNs)
        endNow(ticket);
}

void AudioWriter::endRecordingSync(std::function<void(bool finished)> completion)
{
    writtenUntilNs_ = INT64_MIN;
    loggedFailure_ = false;
    std::unique_ptr<media::AacFileWriter> writer = std::move(writer_);
    const bool writing = writer && !failed_;
    pendingPath_.reset();
    sessionStarted_ = false;
    failed_ = false;
    bool finished = false;
    if (writing) {
        finished = writer->finish();
        if (!finished) {
            CaptureLog::log(QStringLiteral("audio: finishWriting failed: ") + orUnknown(writer->lastError()));
            fail(QStringLiteral("The microphone stopped recording: ") + orUnknown(writer->lastError()));
        }
    } else if (writer) {
        writer->finish(); // keep what it wrote readable
    }
    // Runs after the reset, so a path the completion sets for the next file is not wiped by it.
    if (completion)
        completion(finished);
}

} // namespace ostrel
