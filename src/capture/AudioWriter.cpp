#include "capture/AudioWriter.h"

#include "capture/CaptureClock.h"
#include "capture/CaptureLog.h"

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
    if (pendingPath_) {
        const QString path = *pendingPath_;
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
            const std::int64_t leadInNs = writer_->leadInFrames() * 1'000'000'000 / kSettings.sampleRate;
            if (onFirstSample)
                onFirstSample(wallDateOf(chunk.captureNs - leadInNs));
        }
        if (chunk.frames() > 0
            && !writer_->write(chunk.samples.data(), chunk.frames(), chunk.sampleRate, chunk.channels)) {
            failed_ = true;
            fail(QStringLiteral("The microphone stopped recording: ") + orUnknown(writer_->lastError()));
        }
        return;
    }
    if (writer_ && failed_ && !loggedFailure_) {
        loggedFailure_ = true;
        CaptureLog::log(QStringLiteral("audio: writer FAILED: ") + orUnknown(writer_->lastError()));
    }
}

void AudioWriter::endRecordingSync(std::function<void(bool finished)> completion)
{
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
    if (completion)
        completion(finished);
}

} // namespace ostrel
