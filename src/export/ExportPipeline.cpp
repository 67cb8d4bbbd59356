#include "export/ExportPipeline.h"

#include "export/AudioMux.h"
#include "export/BoundedQueue.h"
#include "export/ExportError.h"
#include "export/MovieFrameReader.h"
#include "export/ExportMovieWriter.h"
#include "export/ExportProgress.h"
#include "export/ReplacingFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>

namespace ostrel {

namespace {

constexpr std::size_t kQueueFrames = 3;

// The first failure of any stage; the others are stopped through `stop`.
class FirstFailure {
public:
    explicit FirstFailure(CancelToken stop) : stop_(std::move(stop)) {}

    void record(std::exception_ptr error)
    {
        std::lock_guard lock(mutex_);
        if (!error_)
            error_ = error;
        stop_.cancel();
    }
    // Rethrows the recorded failure (a cancellation ranks below any other).
    void rethrow()
    {
        std::lock_guard lock(mutex_);
        if (error_)
            std::rethrow_exception(error_);
    }

private:
    CancelToken stop_;
    std::mutex mutex_;
    std::exception_ptr error_; // guarded by mutex_
};

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class ReaderSource : public ExportFrameSource {
public:
    ReaderSource(MovieFrameReader& reader, ExportPipeline::Statistics& statistics)
        : reader_(reader), statistics_(statistics)
    {
    }
    std::optional<SourceFrame> next() override
    {
        const Clock::time_point start = Clock::now();
        std::optional<MovieFrameReader::Frame> frame = reader_.next();
        statistics_.decodingSeconds += secondsSince(start);
        if (!frame)
            return std::nullopt;
        ++statistics_.decodedFrames;
        return SourceFrame{frame->image, frame->pts};
    }

private:
    MovieFrameReader& reader_;
    ExportPipeline::Statistics& statistics_;
};

class QueueSink : public ExportFrameSink {
public:
    QueueSink(BoundedQueue<OutputFrame>& queue, const CancelToken& stop) : queue_(queue), stop_(stop) {}
    void writeFrame(const OutputFrame& frame) override
    {
        if (!queue_.push(frame))
            stop_.throwIfCancelled();
    }

private:
    BoundedQueue<OutputFrame>& queue_;
    const CancelToken& stop_;
};

// A timeline whose frames cannot be counted (a length that is not a number,
// or one of 1e308 s) would be cut to a frame or two and reported as done.
bool isEndless(const ExportLayout& layout, int fps)
{
    constexpr double maximumFrames = 1e9; // over six months at 60 frames a second
    const auto countable = [fps](double seconds) { return seconds * fps <= maximumFrames; };
    return !countable(layout.totalDuration()) || !countable(layout.writtenDuration());
}

// A movie that lacks more than half of its timeline, and more than the
// frames a recording cut short by a crash loses, did not export.
bool isFarShorter(double writtenSeconds, double timelineSeconds)
{
    constexpr double toleratedShortfallSeconds = 2.0;
    return writtenSeconds < timelineSeconds / 2 && timelineSeconds - writtenSeconds > toleratedShortfallSeconds;
}

// The output seconds of the clips that the recording's picture covers,
// the part of each clip before `recordingSeconds`.
double coveredSeconds(const ExportLayout& layout, double recordingSeconds)
{
    double covered = 0;
    for (const KeptClip& clip : layout.clips)
        covered += std::max(0.0, std::min(clip.end, recordingSeconds) - clip.start) / clip.speed;
    return covered;
}

std::unique_ptr<MovieFrameReader> openRecording(const QString& input)
{
    MovieFrameReader::OpenStatus status = MovieFrameReader::OpenStatus::Unreadable;
    std::unique_ptr<MovieFrameReader> reader = MovieFrameReader::open(input, &status);
    if (status == MovieFrameReader::OpenStatus::NoVideoTrack)
        throw ExportFailure(ExportError(ExportError::Code::NoVideoTrack));
    if (status == MovieFrameReader::OpenStatus::NoPictures)
        throw ExportFailure(ExportError(ExportError::Code::NoPictures));
    if (status == MovieFrameReader::OpenStatus::OutOfMemory)
        throw ExportFailure(ExportError::outOfMemory(QStringLiteral("Could not read the recording")));
    if (!reader)
        throw ExportFailure(ExportError(ExportError::Code::ReaderFailed));
    return reader;
}

} // namespace

void ExportPipeline::run(const QString& input, const QString& output, const ExportSettings& settings,
                         const ExportRendererFactory& makeRenderer, const Progress& onProgress,
                         const CancelToken& cancel, Statistics* statistics)
{
    Statistics ignored;
    Statistics& stats = statistics ? *statistics : ignored;
    std::unique_ptr<MovieFrameReader> reader = openRecording(input);
    ExportLayout layout = settings.layout();
    if (layout.isEmpty())
        throw ExportFailure(ExportError(ExportError::Code::EmptyTrim));
    const int fps = std::max(1, settings.fps);
    if (isEndless(layout, fps))
        throw ExportFailure(ExportError(ExportError::Code::EndlessTimeline));
    // Clips far past the picture's end (a project over a movie cut short, or
    // with crafted times) would have the timeline fill the stretch frame by
    // frame, for hours, only to come out far too short: refused at once.
    if (reader->length() > 0 && isFarShorter(coveredSeconds(layout, reader->length()), layout.outputLength)) {
        double clipsEnd = 0;
        for (const KeptClip& clip : layout.clips)
            clipsEnd = std::max(clipsEnd, clip.end);
        throw ExportFailure(ExportError::clipsPastRecording(clipsEnd, reader->length()));
    }
    if (reader->length() > 0)
        layout = layout.endingBy(reader->length());
    if (layout.clips.empty())
        throw ExportFailure(ExportError(ExportError::Code::ReaderFailed));
    reader->setRange(layout.clips.front().start, layout.clips.back().end);
    const QSize canvas(int(settings.canvasSize.width()), int(settings.canvasSize.height()));

    ReplacingFile movie(output);
    ExportMovieSettings writing;
    writing.path = movie.temporaryPath();
    writing.fileType = settings.fileType;
    writing.codec = settings.codec;
    writing.width = canvas.width();
    writing.height = canvas.height();
    writing.fps = fps;
    writing.bitrate = settings.bitrate;
    ExportMovieWriter writer(writing);

    const QSize planes = writer.takesYuv420() ? QSize(writer.width(), writer.height()) : QSize();
    std::unique_ptr<ExportFrameRenderer> renderer = makeRenderer({canvas, reader->size(), planes});
    if (!renderer)
        throw ExportFailure(ExportError(ExportError::Code::OpenGlUnavailable));
    reader->setKeepsPlanes(renderer->takesPlanes());

    // Progress counts each frame by the scenes it draws.
    const Clock::time_point planning = Clock::now();
    std::vector<double> work;
    for (const double absTime : ExportTimeline::frameTimes(layout, fps)) {
        if (work.size() % 4096 == 0)
            cancel.throwIfCancelled();
        work.push_back(renderer->scenesAt(absTime));
    }
    const ExportProgress progress(work);
    work = {};
    stats.planningSeconds = secondsSince(planning);

    const CancelToken stop = cancel.child();
    FirstFailure failure(stop);
    BoundedQueue<OutputFrame> frames(kQueueFrames);
    BoundedQueue<RenderedFrame> pictures(kQueueFrames);
    double lastPts = -1;

    std::jthread decoding([&] {
        try {
            ReaderSource source(*reader, stats);
            QueueSink sink(frames, stop);
            ExportTimeline(layout, fps, sink, stop).run(source);
            stop.throwIfCancelled();
            if (reader->failed())
                throw ExportFailure(ExportError(ExportError::Code::ReaderFailed).message() + " (" + reader->error() + ")");
            frames.close();
        } catch (...) {
            failure.record(std::current_exception());
            frames.abort();
        }
    });
    // A thread that cannot start (no room for its stack) ends the export;
    // the decoder, with nobody to take its frames, would wait for room in
    // its queue for good, and its join with it.
    const auto orStopDecoding = [&](auto&& work) {
        try {
            return std::jthread(std::forward<decltype(work)>(work));
        } catch (...) {
            failure.record(std::current_exception());
            frames.abort();
            decoding.join();
            throw;
        }
    };
    std::jthread encoding = orStopDecoding([&] {
        try {
            while (std::optional<RenderedFrame> picture = pictures.pop()) {
                stop.throwIfCancelled();
                const Clock::time_point start = Clock::now();
                if (picture->yuv) {
                    writer.write(picture->yuv, picture->pts);
                } else {
                    const VideoImage& image = *picture->image;
                    const std::uint8_t* top = picture->bottomUp ? image.row(image.height() - 1) : image.data();
                    writer.write(top, picture->bottomUp ? -image.stride() : image.stride(), picture->pts);
                }
                stats.encodingSeconds += secondsSince(start);
                lastPts = picture->pts;
                onProgress(progress.at(std::llround(picture->pts * fps)));
            }
            stop.throwIfCancelled();
        } catch (...) {
            failure.record(std::current_exception());
            pictures.abort();
            frames.abort();
        }
    });
    try {
        bool accepted = true;
        while (accepted) {
            std::optional<OutputFrame> frame = frames.pop();
            stop.throwIfCancelled();
            // After the last frame, the pictures the renderer still has in flight.
            const Clock::time_point start = Clock::now();
            std::optional<RenderedFrame> picture = frame ? renderer->render(*frame) : renderer->flush();
            stats.composingSeconds += secondsSince(start);
            if (picture)
                accepted = pictures.push(std::move(*picture));
            else if (!frame)
                break;
        }
        pictures.close();
    } catch (...) {
        failure.record(std::current_exception());
        frames.abort();
        pictures.abort();
    }
    decoding.join();
    encoding.join();
    stats.passedFrames = renderer->passedFrames();
    renderer.reset();
    cancel.throwIfCancelled();
    failure.rethrow();

    if (writer.framesWritten() == 0 && lastPts < 0)
        throw ExportFailure(ExportError(ExportError::Code::ReaderFailed));
    const Clock::time_point flushing = Clock::now();
    writer.finish();
    stats.encodingSeconds += secondsSince(flushing);
    stats.writtenFrames = writer.framesWritten();
    if (writer.framesWritten() == 0)
        throw ExportFailure(ExportError(ExportError::Code::WriterFailed));

    const double duration = lastPts + 1.0 / fps;
    if (isFarShorter(duration, layout.writtenDuration()))
        throw ExportFailure(ExportError::outputTooShort(duration, layout.writtenDuration()));
    if (!settings.audioTracks.empty()) {
        ReplacingFile withSound(output);
        const Clock::time_point mixing = Clock::now();
        const bool mixed =
            muxAudio(settings.audioTracks, layout, movie.temporaryPath(), withSound.temporaryPath(), duration, cancel);
        stats.soundSeconds = secondsSince(mixing);
        if (mixed) {
            withSound.commit();
            onProgress(1.0);
            return;
        }
    }
    cancel.throwIfCancelled();
    movie.commit();
    onProgress(1.0);
}

} // namespace ostrel
