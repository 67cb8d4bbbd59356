/*
 * Writes one camera movie per recording out of the frames passed to captureOutput(). A pending
 * path turns into an open writer with the first picture, the frames after it go into that writer,
 * and endRecordingSync() closes it and reports the outcome. status_ decides what a frame meets:
 * Writing takes it, while Failed keeps the writer open but unused until the stop.
 */
#include "capture/CameraWriter.h"

#include "capture/CaptureClock.h"
#include "capture/CaptureLog.h"

namespace ostrel {

void CameraWriter::createMovie(const QString& path, const AVFrame& image, double frameRate)
{
    media::DeviceMovieWriter::Settings settings;
    settings.width = image.width;
    settings.height = image.height;
    settings.frameRate = frameRate;
    settings.videoBitRate = kBitRate;
    settings.fragmentUs = kFragmentUs;
    QString error;
    writer_ = media::DeviceMovieWriter::create(path, settings, &error);
    if (!writer_)
        return; // this recording gets no camera movie
    status_ = Status::Writing;
    sessionStarted_ = false;
    writerError_.clear();
}

void CameraWriter::captureOutput(const CameraSample& sample)
{
    if (pendingPath_ && sample.image) {
        const QString path = *pendingPath_;
        // Cleared before the attempt, so each path gets one try and later frames skip this branch.
        pendingPath_.reset(); // a failure below is not retried
        createMovie(path, *sample.image, 30.0);
    }
    if (writer_ && status_ == Status::Writing) {
        if (!sessionStarted_) {
            sessionStarted_ = true;
            // Movie times are relative to this frame: captured at 7,000,000,000 ns it is written
            // at 0, and one at 7,033,000,000 ns at 33,000,000.
            sessionStartNs_ = sample.presentationNs;
            if (onFirstFrame)
                onFirstFrame(wallDateOf(sample.presentationNs));
        }
        // Equal times count as not advancing: after 5,000 ns another 5,000 is dropped and 5,001 is
        // kept. The last time outlives the recording.
        if (lastPresentationNs_ && sample.presentationNs <= *lastPresentationNs_) {
            ++droppedCount_;
            // Logs drops 1, 100, 200 and so on, so a stuck clock cannot flood the log.
            if (droppedCount_ == 1 || droppedCount_ % 100 == 0)
                CaptureLog::log(QStringLiteral("camera: dropped duplicate-PTS frame (#%1)").arg(droppedCount_));
            return;
        }
        ++frameCount_;
        lastPresentationNs_ = sample.presentationNs;
        if (sample.image && !writer_->writeVideo(sample.image.get(), sample.presentationNs - sessionStartNs_)) {
            status_ = Status::Failed;
            writerError_ = writer_->lastError();
        }
        return;
    }
    // The failing write returned above, so it is the next frame that logs the failure, once.
    if (writer_ && status_ == Status::Failed && !loggedFailure_) {
        loggedFailure_ = true;
        CaptureLog::log(QStringLiteral("camera: writer FAILED during recording: ") + failureDescription());
    }
}

QString CameraWriter::failureDescription() const
{
    if (writerError_.isEmpty())
        return QStringLiteral("? 0 underlying: - 0 userInfo: {}");
    return QStringLiteral("ostrel.media -1 underlying: - 0 userInfo: {description = \"%1\"}").arg(writerError_);
}

void CameraWriter::endRecordingSync(std::function<void(bool finished)> completion)
{
    // All state is taken out and reset before the completion runs, so a path set from within the
    // completion is kept for the next recording.
    std::unique_ptr<media::DeviceMovieWriter> writer = std::move(writer_);
    const Status status = status_;
    const QString error = writerError_;
    status_ = Status::Unknown;
    pendingPath_.reset();
    sessionStarted_ = false;
    loggedFailure_ = false;
    writerError_.clear();

    if (writer && status == Status::Writing) {
        const bool finished = writer->finish();
        if (!finished) {
            const QString reason = writer->lastError();
            CaptureLog::log(QStringLiteral("camera: finishWriting failed: ")
                            + (reason.isEmpty() ? QStringLiteral("unknown") : reason));
        }
        if (completion)
            completion(finished);
        return;
    }
    QString reason;
    // No writer means that no picture came or that the movie could not be created.
    if (!writer)
        reason = QStringLiteral("status -1");
    else if (!error.isEmpty())
        reason = error;
    else
        reason = QStringLiteral("status %1").arg(int(status));
    CaptureLog::log(QStringLiteral("camera: finalize skipped — ") + reason);
    if (writer)
        writer->finish(); // keep what it wrote readable
    if (completion)
        completion(false);
}

} // namespace ostrel
