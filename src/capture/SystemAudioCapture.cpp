/*
 * Records the system's sound into one file, in step with the movie's clock. Chunks from the audio
 * source pass through deliver(), which until startClock() only wakes waitUntilListening() and
 * afterwards trims or pads them against nextNs_ before handing them to the writer. The start and
 * end instants cross threads as atomics, while nextNs_ belongs to the delivering thread alone.
 * finish() stops the source, then blocks on the writer's completion.
 */
#include "capture/SystemAudioCapture.h"

#include "capture/CaptureClock.h"
#include "capture/CaptureLog.h"

#include <algorithm>
#include <future>

namespace ostrel {

SystemAudioCapture::SystemAudioCapture(const QString& path, std::function<void(const QString&)> onFailure)
    : writer_(std::make_unique<SystemAudioWriter>(path, std::move(onFailure)))
{
}

// The speakers' monitor delivers nothing while nothing plays, and the writer
// times every chunk after the first by its sample count; so silence is put in
// for the quiet stretches (from the recording's start on), and sound from
// before the start or heard twice is cut, which keeps the file on the movie's clock.
void SystemAudioCapture::deliver(media::AudioChunk chunk)
{
    if (!chunk.hasFormat() || chunk.frames() == 0)
        return;
    if (startNs_.load() == 0) {
        // Heard before the movie starts: only a sign that the sound flows.
        {
            std::lock_guard lock(listeningMutex_);
            listening_ = true;
        }
        listeningChanged_.notify_all();
        return;
    }
    // Past the movie's end nothing is kept.
    const std::int64_t endNs = endNs_.load();
    if (chunk.captureNs >= endNs)
        return;
    const bool first = nextNs_ == 0;
    if (first)
        nextNs_ = startNs_.load();
    const auto framesFor = [&chunk](std::int64_t ns) { return ns * chunk.sampleRate / 1'000'000'000; };
    // Frames between where the sound should go on and where this chunk was captured: positive for
    // a gap, negative for an overlap. At 48000 Hz a chunk 100 ms late gives 4800, which become
    // 4800 silent frames.
    const std::int64_t late = framesFor(chunk.captureNs - nextNs_);
    const std::int64_t tolerance = std::int64_t(chunk.sampleRate) * kGapToleranceMs / 1000;
    // While first is set, even the smallest overlap is cut, so nothing from before the start gets
    // in. Later overlaps are cut only beyond the tolerance (1440 frames at 48000 Hz), so small
    // jitter in the capture times costs no samples.
    if (late < 0 && (first || -late > tolerance)) {
        const std::size_t cut = std::min<std::size_t>(std::size_t(-late), chunk.frames());
        const auto cutEnd = chunk.samples.begin() + std::ptrdiff_t(cut * std::size_t(chunk.channels));
        chunk.samples.erase(chunk.samples.begin(), cutEnd);
        chunk.captureNs = nextNs_;
    } else if (late > tolerance) {
        media::AudioChunk silence;
        silence.sampleRate = chunk.sampleRate;
        silence.channels = chunk.channels;
        silence.captureNs = nextNs_;
        silence.samples.assign(std::size_t(late) * std::size_t(chunk.channels), 0.0f);
        writer_->append(std::move(silence));
    }
    // With no end set, endNs is INT64_MAX, and multiplying such a span by the sample rate in
    // framesFor() would overflow.
    if (endNs != INT64_MAX) {
        // The cut above may have moved captureNs past the end; the clamp keeps a negative span
        // from turning into a huge unsigned count. With 5 ms left at 48000 Hz, 240 frames stay.
        const std::size_t beforeEnd = std::size_t(std::max<std::int64_t>(0, framesFor(endNs - chunk.captureNs)));
        if (beforeEnd < chunk.frames())
            chunk.samples.resize(beforeEnd * std::size_t(chunk.channels));
    }
    if (chunk.frames() == 0)
        return;
    nextNs_ = chunk.captureNs + std::int64_t(chunk.frames()) * 1'000'000'000 / chunk.sampleRate;
    writer_->append(std::move(chunk));
}

std::unique_ptr<SystemAudioCapture> SystemAudioCapture::create(const QString& path, QString* error,
                                                               std::function<void(const QString&)> onFailure,
                                                               std::function<void(const QString&)> onEnded)
{
    std::unique_ptr<SystemAudioCapture> capture(new SystemAudioCapture(path, std::move(onFailure)));
    SystemAudioCapture* self = capture.get();
    capture->source_ = AudioSource::openSystemAudio(
        nullptr, [self](media::AudioChunk chunk) { self->deliver(std::move(chunk)); },
        [onEnded](const QString& message) {
            CaptureLog::log(QStringLiteral("System audio ended: ") + message);
            if (onEnded)
                onEnded(message);
        },
        error);
    if (!capture->source_)
        return nullptr;
    return capture;
}

bool SystemAudioCapture::waitUntilListening(std::chrono::milliseconds limit)
{
    std::unique_lock lock(listeningMutex_);
    // The predicate is checked before waiting too, so sound that came in before this call returns
    // true at once.
    return listeningChanged_.wait_for(lock, limit, [this] { return listening_; });
}

void SystemAudioCapture::startClock()
{
    startNs_ = steadyNowNs();
}

SystemAudioTrackFactory SystemAudioCapture::factory()
{
    return [](const QString& path, std::function<void(const QString&)> onFailure,
              std::function<void(const QString&)> onEnded) -> std::unique_ptr<SystemAudioTrack> {
        QString error;
        auto capture = create(path, &error, std::move(onFailure), std::move(onEnded));
        if (!capture)
            CaptureLog::log(QStringLiteral("System audio is not recorded: ") + error);
        return capture;
    };
}

bool SystemAudioCapture::finish()
{
    if (finished_)
        return false;
    finished_ = true;
    source_.reset();
    std::promise<bool> done;
    std::future<bool> completed = done.get_future();
    // The completion refers to the local promise, so this function must not return before get()
    // has the result.
    writer_->finish([&done](bool ok) { done.set_value(ok); });
    const bool ok = completed.get();
    // lastError() is empty when no chunk reached the writer, so a silent recording returns false
    // without a log line.
    if (!ok && !writer_->lastError().isEmpty())
        CaptureLog::log(QStringLiteral("System audio file not completed: ") + writer_->lastError());
    return ok;
}

} // namespace ostrel
