/*
 * Encodes sound chunks into one AAC file on a serial queue. append() and finish() post to it, so
 * the file is completed after the chunks accepted earlier, and handle() creates it only when the
 * first usable chunk arrives. What other threads read back, the first sample's time and the last
 * error, sits behind reportMutex_.
 */
#include "capture/SystemAudioWriter.h"

namespace ostrel {
namespace {

// About two seconds of 20 ms chunks.
constexpr int kMaxQueuedChunks = 100;

} // namespace

SystemAudioWriter::SystemAudioWriter(const QString& path, std::function<void(const QString&)> onFailure)
    : path_(path)
    , onFailure_(std::move(onFailure))
{
}

SystemAudioWriter::~SystemAudioWriter() = default;

void SystemAudioWriter::append(media::AudioChunk chunk)
{
    if (finishing_ || queuedChunks_.load() >= kMaxQueuedChunks)
        return;
    // Counted before posting, or the task could run its decrement first.
    ++queuedChunks_;
    queue_.post([this, chunk = std::move(chunk)] {
        // Taken off the count before encoding, so only chunks still waiting fill the limit.
        --queuedChunks_;
        handle(chunk);
    });
}

void SystemAudioWriter::handle(const media::AudioChunk& chunk)
{
    if (chunk.frames() == 0 || cannotCreate_)
        return; // no data or no format, or no file to write to
    if (!writer_) {
        setup(chunk);
        if (!writer_)
            return;
    }
    if (!started_) {
        started_ = true;
        std::lock_guard lock(reportMutex_);
        // With a lead-in of 960 frames at 48000 Hz, time zero lies 20 ms before the chunk's
        // capture time.
        firstSampleNs_ = chunk.captureNs - writer_->leadInFrames() * 1'000'000'000 / chunk.sampleRate;
    }
    if (!writer_->write(chunk.samples.data(), chunk.frames(), chunk.sampleRate, chunk.channels)) {
        // The first message is kept; later failures do not replace it.
        std::lock_guard lock(reportMutex_);
        if (lastError_.isEmpty())
            lastError_ = writer_->lastError();
    }
}

void SystemAudioWriter::setup(const media::AudioChunk& chunk)
{
    QString error;
    writer_ = media::AacFileWriter::create(path_, {chunk.sampleRate, chunk.channels, kBitRate}, &error);
    if (writer_)
        return;
    // The chunk had a format, so what failed is the file: trying again with
    // every chunk would fail the same way, fifty times a second.
    cannotCreate_ = true;
    {
        // The lock ends before onFailure_ runs, so the callback can call lastError() without
        // locking the same mutex twice.
        std::lock_guard lock(reportMutex_);
        lastError_ = error;
    }
    if (onFailure_)
        onFailure_(error);
}

void SystemAudioWriter::finish(std::function<void(bool completed)> completion)
{
    finishing_ = true;
    Completion done(std::move(completion));
    queue_.post([this, done] { finishOnQueue(done); });
}

void SystemAudioWriter::finishOnQueue(const Completion& completion)
{
    // Either no usable chunk came or the file could not be created; only the second leaves a
    // message in lastError_.
    if (!writer_ || !started_) {
        completion(false);
        return;
    }
    const bool completed = writer_->finish();
    if (!completed) {
        std::lock_guard lock(reportMutex_);
        if (lastError_.isEmpty())
            lastError_ = writer_->lastError();
    }
    completion(completed);
}

std::optional<std::int64_t> SystemAudioWriter::firstSampleNs() const
{
    std::lock_guard lock(reportMutex_);
    return firstSampleNs_;
}

QString SystemAudioWriter::lastError() const
{
    std::lock_guard lock(reportMutex_);
    return lastError_;
}

} // namespace ostrel
