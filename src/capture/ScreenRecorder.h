#pragma once
// Records a whole display, an area of one or the area of one window into an
// H.264 movie in the unsaved folder, while the cursor tracker records the pointer, clicks,
// cursor images and keys over the captured rectangle and, when asked, a
// system-audio track is recorded beside it. The pointer is not drawn into the
// movie. A window is recorded as the part of its display that its frame
// covers at the start, with whatever lies in front of it there; the capture
// does not follow the window when it moves or closes. This process's own
// windows never appear in it; with the setting "hideDesktopItems" the
// desktop window is left out too.
//
// One instance lives for the whole process. start(), stop() and
// refreshDisplays() are called on the main thread; they do their work one
// after another on a thread of the recorder's own (never on the pool that Qt
// shares, which its painter waits on from the main thread) and return a
// future. Published state (isRecording, availableDisplays, selectedDisplayID,
// lastError) changes on the main thread and announces itself; the worker
// posts those changes and never waits for the main thread. The future
// finishes on the main thread once its changes are published, so a caller
// there watches it (QFutureWatcher or an event loop), never waits on it.
// Failures never throw: they show as lastError, and a start that did not
// start leaves currentPath() empty.
//
// A recording that ends by itself (its movie cannot be written, say on a
// full disk, or its display went away) says so through stoppedItself(); it
// is kept as far as it was written, and the next stop() finishes it like any
// other. What goes missing while the recording goes on (its system audio
// ends, the recorded window closes or is minimized, the display shrinks) is
// told through noticed().
//
// Room for the metadata file is taken on disk from the start and grows with
// the recording, so a disk that fills up meanwhile still takes the metadata
// that ties the tracks together.
//
// Stopping waits at most 3 s for the movie to be finished; that limit belongs
// to the stop that set it, so an earlier stop can never cut a later one
// short. A movie still being finished after that goes on finishing in the
// background without holding up the next recording. A stop while another
// stop runs does nothing.

#include "capture/CursorTracker.h"
#include "capture/RecorderError.h"
#include "capture/ScreenCaptureStream.h"
#include "capture/SystemAudioTrack.h"
#include "model/CaptureTarget.h"
#include "model/RecordingMetadata.h"
#include "platform/x11/DisplayList.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ostrel {

namespace media {
class MovieWriter;
class ReservedPrivateFile;
}
class SerialQueue;

class ScreenRecorder : public QObject {
    Q_OBJECT
public:
    // Companion files that the capture flow hands over before stopping.
    struct PendingCompanions {
        std::optional<QString> pendingCameraFile;
        std::optional<double> pendingCameraOffset;
        std::optional<QString> pendingAudioFile;
        std::optional<double> pendingAudioOffset;
        bool operator==(const PendingCompanions&) const = default;
    };

    explicit ScreenRecorder(QObject* parent = nullptr);
    ~ScreenRecorder() override;  // ends a running capture; the movie stays readable

    // Published state, main thread.
    bool isRecording() const { return isRecording_; }
    const std::vector<x11::DisplayInfo>& availableDisplays() const { return availableDisplays_; }
    std::optional<uint32_t> selectedDisplayID() const { return selectedDisplayID_; }
    void setSelectedDisplayID(std::optional<uint32_t> id);
    std::optional<QString> lastError() const { return lastError_; }
    // A new capture session starts without the last one's message.
    void clearLastError() { setLastError(std::nullopt); }

    // The running recording; any thread.
    QString currentPath() const;
    std::optional<QDateTime> captureStartDate() const;
    std::optional<QString> pendingSystemAudioFile() const;
    std::optional<double> pendingSystemAudioOffset() const;
    CaptureStatistics statistics() const;

    // Set by the capture flow while no start or stop runs.
    void setCaptureSystemAudio(bool capture);
    void setPendingCompanions(const PendingCompanions& companions);
    PendingCompanions pendingCompanions() const;
    // Records system audio when captureSystemAudio is on; by default the
    // speakers' monitor through SystemAudioCapture. Tests put their own here.
    void setSystemAudioFactory(SystemAudioTrackFactory factory);
    // Finishes a stopped recording's movie, on a thread of its own; by
    // default the writer's finish(). Tests hold a movie back here.
    using MovieFinisher = std::function<void(media::MovieWriter& writer)>;
    void setMovieFinisher(MovieFinisher finisher);
    // Called on the main thread with the movie's path after a kept recording.
    std::function<void(const QString&)> onFinish;

    QFuture<void> refreshDisplays();
    QFuture<void> start(const CaptureTarget& target);
    QFuture<void> stop(bool discard);
    // Ends the running recording's picture now, ahead of stop(): no picture
    // is taken after this instant and no system audio after it kept, so
    // that a companion stopped meanwhile (the microphone waiting for sound
    // its device still holds) ends where the movie ends. Returns the instant
    // on the steady clock (CaptureClock); none when nothing records.
    std::optional<std::int64_t> endPicture();

    static constexpr int framesPerSecond = 60;

signals:
    void isRecordingChanged(bool recording);
    void availableDisplaysChanged();
    void selectedDisplayIDChanged();
    void lastErrorChanged();
    // The running recording ended without a stop; reason is its lastError.
    void stoppedItself(const QString& reason);
    // The running recording goes on, but without something the user would
    // expect in it; text says what, for the user.
    void noticed(const QString& text);

private:
    struct Resolved;

    void runRefresh();
    void runStart(const CaptureTarget& target, bool hideDesktop);
    void runStop(bool discard);
    std::optional<Resolved> resolve(const CaptureTarget& target, bool hideDesktop, QString* error);
    void failStart(const QString& error);
    void streamStopped(uint64_t generation, const std::string& reason);
    void writerFailed(uint64_t generation, const std::string& reason);
    void systemAudioTold(uint64_t generation, const QString& text);
    void streamNoticed(uint64_t generation, const QString& notice);
    bool waitForMovie(uint64_t generation, std::shared_ptr<media::MovieWriter> writer);
    void signalMovieFinished(uint64_t generation);
    void writeMetadata(const QString& moviePath, const RecordingMetadata& metadata,
                       std::unique_ptr<media::ReservedPrivateFile> file);
    void growMetadataRoom();
    void joinFinishers(bool onlyDone);
    QFuture<void> runOnWorker(std::function<void()> work);
    void postToMain(std::function<void()> work);
    void setRecording(bool recording);
    void setLastError(std::optional<QString> error);

    // Main thread.
    bool isRecording_ = false;
    std::vector<x11::DisplayInfo> availableDisplays_;
    std::optional<uint32_t> selectedDisplayID_;
    std::optional<QString> lastError_;
    QTimer* metadataRoomTimer_ = nullptr;  // while recording

    mutable std::mutex mutex_;  // guards every field below down to finalize
    bool captureSystemAudio_ = false;
    SystemAudioTrackFactory systemAudioFactory_;
    PendingCompanions pending_;
    QString currentPath_;
    std::optional<QDateTime> captureStartDate_;
    std::optional<QString> pendingSystemAudioFile_;
    std::optional<double> pendingSystemAudioOffset_;
    std::unique_ptr<ScreenCaptureStream> stream_;
    std::shared_ptr<media::MovieWriter> writer_;
    std::unique_ptr<SystemAudioTrack> systemAudio_;
    std::unique_ptr<media::ReservedPrivateFile> metadataFile_;
    RecordingMetadata pendingMeta_;
    CaptureStatistics lastStatistics_;
    uint64_t generation_ = 0;  // one per started recording
    MovieFinisher movieFinisher_;
    struct Finisher {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Finisher> finishers_;  // threads finishing movies
    bool starting_ = false;
    bool stopping_ = false;
    bool active_ = false;  // a recording runs, as the worker knows it
    std::optional<QString> earlySystemAudioFailure_;  // came before the start published itself
    bool startPublished_ = false;  // the start's state has reached the main thread

    std::mutex finalizeMutex_;  // guards the two fields below
    std::condition_variable finalizeWake_;
    std::optional<uint64_t> movieFinishedGeneration_;

    CursorTracker cursorTracker_;
    std::unique_ptr<SerialQueue> work_;  // the recorder's own thread
};

} // namespace ostrel
