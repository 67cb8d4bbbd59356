#include "export/ExportPipeline.h"

#include "export/AudioMux.h"
#include "export/BoundedQueue.h"
#include "export/ExportError.h"
#include "export/MovieFrameReader.h"
#include "export/MovieWriter.h"
#include "export/ReplacingFile.h"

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

class ReaderSource : public ExportFrameSource {
public:
    explicit ReaderSource(MovieFrameReader& reader) : reader_(reader) {}
    std::optional<SourceFrame> next() override
    {
        std::optional<MovieFrameReader::Frame> frame = reader_.next();
        if (!frame)
            return std::nullopt;
        return SourceFrame{frame->image, frame->pts};
    }

private:
    MovieFrameReader& reader_;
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

std::unique_ptr<MovieFrameReader> openRecording(const QString& input)
{
    MovieFrameReader::OpenStatus status = MovieFrameReader::OpenStatus::Unreadable;
    std::unique_ptr<MovieFrameReader> reader = MovieFrameReader::open(input, &status);
    if (status == MovieFrameReader::OpenStatus::NoVideoTrack)
        throw ExportFailure(ExportError(ExportError::Code::NoVideoTrack));
    if (!reader)
        throw ExportFailure(ExportError(ExportError::Code::ReaderFailed));
    return reader;
}

} // namespace

void ExportPipeline::run(const QString& input, const QString& output, const ExportSettings& settings,
                         const ExportRendererFactory& makeRenderer, const Progress& onProgress,
                         const CancelToken& cancel)
{
    std::unique_ptr<MovieFrameReader> reader = openRecording(input);
    const ExportLayout layout = settings.layout();
    if (layout.isEmpty())
        throw ExportFailure(ExportError(ExportError::Code::EmptyTrim));
    reader->setRange(layout.clips.front().start, layout.clips.back().end);
    const QSize canvas(int(settings.canvasSize.width()), int(settings.canvasSize.height()));
    const int fps = std::max(1, settings.fps);

    ReplacingFile movie(output);
    MovieWriterSettings writing;
    writing.path = movie.temporaryPath();
    writing.fileType = settings.fileType;
    writing.codec = settings.codec;
    writing.width = canvas.width();
    writing.height = canvas.height();
    writing.fps = fps;
    writing.bitrate = settings.bitrate;
    MovieWriter writer(writing);

    std::unique_ptr<ExportFrameRenderer> renderer = makeRenderer({canvas, reader->size()});
    if (!renderer)
        throw ExportFailure(ExportError(ExportError::Code::MetalUnavailable));

    const CancelToken stop = cancel.child();
    FirstFailure failure(stop);
    BoundedQueue<OutputFrame> frames(kQueueFrames);
    BoundedQueue<RenderedFrame> pictures(kQueueFrames);
    double lastPts = -1;

    std::jthread decoding([&] {
        try {
            ReaderSource source(*reader);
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
    std::jthread encoding([&] {
        try {
            while (std::optional<RenderedFrame> picture = pictures.pop()) {
                stop.throwIfCancelled();
                const VideoImage& image = *picture->image;
                const std::uint8_t* top = picture->bottomUp ? image.row(image.height() - 1) : image.data();
                writer.write(top, picture->bottomUp ? -image.stride() : image.stride(), picture->pts);
                lastPts = picture->pts;
                onProgress(layout.progressAt(picture->pts));
            }
            stop.throwIfCancelled();
        } catch (...) {
            failure.record(std::current_exception());
            pictures.abort();
            frames.abort();
        }
    });
    try {
        while (std::optional<OutputFrame> frame = frames.pop()) {
            stop.throwIfCancelled();
            if (!pictures.push(renderer->render(*frame)))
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
    renderer.reset();
    cancel.throwIfCancelled();
    failure.rethrow();

    if (writer.framesWritten() == 0 && lastPts < 0)
        throw ExportFailure(ExportError(ExportError::Code::ReaderFailed));
    writer.finish();
    if (writer.framesWritten() == 0)
        throw ExportFailure(ExportError(ExportError::Code::WriterFailed));

    const double duration = lastPts + 1.0 / fps;
    if (!settings.audioTracks.empty()) {
        ReplacingFile withSound(output);
        if (muxAudio(settings.audioTracks, layout, movie.temporaryPath(), withSound.temporaryPath(), duration, cancel)) {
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
