#pragma once
// Turns camera frames into the companion camera movie ("<base> camera.mov").
//
// The movie is created lazily by the first frame with a picture that arrives
// after setPendingPath(): its size is that frame's pixel size and its time
// zero that frame's capture time. H.264 at 10 Mbit/s without frame
// reordering, a key frame at least every second, in a QuickTime movie
// fragmented every second (a crash loses about its last second, no more).
// Frames whose time does not advance are dropped and counted.
//
// Threads: every call and every field belongs to the camera's serial capture
// queue; nothing here locks. onFirstFrame runs on that queue; log lines go
// through CaptureLog (to the main thread).
// Failure: a movie that cannot be created is skipped silently (the recording
// has no camera movie); a write that fails is logged once; the end reports
// false through its completion.

#include "platform/media/DeviceMediaHandles.h"
#include "platform/media/DeviceMovieWriter.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace ostrel {

// One frame from the camera session. image may be empty (a sample without a
// picture).
struct CameraSample {
    media::SharedFrame image;
    std::int64_t presentationNs = 0; // steady_clock time of capture
};

class CameraWriter {
public:
    // The asset-writer states, numbered as the log lines print them.
    enum class Status { Unknown = 0, Writing = 1, Completed = 2, Failed = 3, Cancelled = 4 };

    static constexpr int kBitRate = 10'000'000;
    static constexpr int kFragmentUs = 1'000'000;

    CameraWriter() = default;

    void captureOutput(const CameraSample& sample);
    // Ends the current recording; completion(true) exactly when the movie
    // was finished completely. Called on the capture queue; the completion
    // runs there too.
    void endRecordingSync(std::function<void(bool finished)> completion);
    void setPendingPath(std::optional<QString> path) { pendingPath_ = std::move(path); }

    // The wall-clock date of the first written frame's capture, once per
    // recording, before that frame is offered for writing.
    std::function<void(const QDateTime& date)> onFirstFrame;

    // Counters over the writer's whole life (tests, diagnostics).
    int frameCount() const { return frameCount_; }
    int droppedCount() const { return droppedCount_; }

private:
    void createMovie(const QString& path, const AVFrame& image, double frameRate);
    QString failureDescription() const;

    std::unique_ptr<media::DeviceMovieWriter> writer_;
    Status status_ = Status::Unknown;
    std::optional<QString> pendingPath_;
    bool sessionStarted_ = false;
    bool loggedFailure_ = false;
    std::int64_t sessionStartNs_ = 0;
    QString writerError_;
    int frameCount_ = 0;
    std::optional<std::int64_t> lastPresentationNs_;
    int droppedCount_ = 0;
};

} // namespace ostrel
