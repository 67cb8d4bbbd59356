#include "capture/ScreenRecorder.h"

#include "capture/CaptureClock.h"
#include "capture/CaptureLog.h"
#include "capture/SerialQueue.h"
#include "capture/SystemAudioCapture.h"
#include "platform/desktop/AppSettings.h"
#include "platform/media/EmptyStream.h"
#include "platform/media/MovieWriter.h"
#include "platform/media/PrivateOutput.h"
#include "platform/media/ReservedPrivateFile.h"
#include "platform/x11/AreaSource.h"
#include "platform/x11/CapturePermissions.h"
#include "platform/x11/WindowList.h"
#include "platform/x11/WindowManager.h"
#include "platform/x11/XConnection.h"
#include "storage/RecordingStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <thread>

namespace ostrel {

namespace {

constexpr auto kMovieFinishLimit = std::chrono::seconds(3);
constexpr auto kActivationWait = std::chrono::milliseconds(350);
// The longest an audio server keeps a new listener waiting (its longest
// latency, two seconds) and the listener's own first 200 ms, with room.
constexpr auto kSystemAudioWait = std::chrono::milliseconds(3000);
// Room kept on disk for the metadata file: a start, then about twice what an
// hour of pointer samples, clicks and keys takes a second (some 4 KB).
constexpr int64_t kMetadataRoomBytes = 1 << 20;
constexpr int64_t kMetadataRoomBytesPerSecond = 8 << 10;
constexpr int kMetadataRoomIntervalMs = 5000;

QString metadataPathOf(const QString& moviePath)
{
    const QFileInfo movie(moviePath);
    return movie.dir().filePath(movie.completeBaseName() + QStringLiteral(".json"));
}

// Pixels for a side in points: nearest whole number, halves away from zero,
// then made even (the encoder's 4:2:0 layout needs even sides).
int wholeEven(double points, double scale)
{
    const long long pixels = std::llround(points * scale);
    return int(pixels - pixels % 2);
}

// The display whose bounds overlap frame most; ties go to the earlier one.
const x11::DisplayInfo* displayOfFrame(const std::vector<x11::DisplayInfo>& displays, QRect frame)
{
    const x11::DisplayInfo* best = nullptr;
    long long bestArea = -1;
    for (const x11::DisplayInfo& display : displays) {
        const QRect overlap = display.bounds.intersected(frame);
        const long long area = overlap.isEmpty() ? 0 : (long long)overlap.width() * overlap.height();
        if (area > bestArea) {
            best = &display;
            bestArea = area;
        }
    }
    if (!best || !best->bounds.intersects(frame))
        return nullptr;
    return best;
}

std::optional<std::string> toStd(const std::optional<QString>& text)
{
    return text ? std::optional<std::string>(text->toStdString()) : std::nullopt;
}

} // namespace

struct ScreenRecorder::Resolved {
    std::unique_ptr<x11::ScreenSource> source;
    QRectF captureRect;
    int pointWidth = 0;
    int pointHeight = 0;
};

ScreenRecorder::ScreenRecorder(QObject* parent)
    : QObject(parent)
    , systemAudioFactory_(SystemAudioCapture::factory())
    , movieFinisher_([](media::MovieWriter& writer) { writer.finish(); })
    , work_(std::make_unique<SerialQueue>(QStringLiteral("ostrel.screen.recorder")))
{
    metadataRoomTimer_ = new QTimer(this);
    metadataRoomTimer_->setInterval(kMetadataRoomIntervalMs);
    connect(metadataRoomTimer_, &QTimer::timeout, this, [this] { work_->post([this] { growMetadataRoom(); }); });
}

ScreenRecorder::~ScreenRecorder()
{
    work_.reset();  // lets a start or stop that runs end first; drops the rest
    cursorTracker_.end();
    joinFinishers(false);
    std::unique_ptr<ScreenCaptureStream> stream;
    std::shared_ptr<media::MovieWriter> writer;
    std::unique_ptr<SystemAudioTrack> systemAudio;
    {
        std::lock_guard lock(mutex_);
        stream = std::move(stream_);
        writer = std::move(writer_);
        systemAudio = std::move(systemAudio_);
    }
    stream.reset();
    if (systemAudio)
        systemAudio->finish();
    if (writer)
        writer->finish();
}

// Threads of movies still being finished after their stop stopped waiting:
// all of them, or only those already done (a slow movie holds up no start).
void ScreenRecorder::joinFinishers(bool onlyDone)
{
    std::vector<Finisher> finishers;
    {
        std::lock_guard lock(mutex_);
        const auto toJoin = std::partition(finishers_.begin(), finishers_.end(), [onlyDone](const Finisher& finisher) {
            return onlyDone && !finisher.done->load();
        });
        std::move(toJoin, finishers_.end(), std::back_inserter(finishers));
        finishers_.erase(toJoin, finishers_.end());
    }
    for (Finisher& finisher : finishers)
        finisher.thread.join();
}

// ---- Published state -------------------------------------------------------

void ScreenRecorder::setSelectedDisplayID(std::optional<uint32_t> id)
{
    if (selectedDisplayID_ == id)
        return;
    selectedDisplayID_ = id;
    emit selectedDisplayIDChanged();
}

void ScreenRecorder::setRecording(bool recording)
{
    if (isRecording_ == recording)
        return;
    isRecording_ = recording;
    if (recording)
        metadataRoomTimer_->start();
    else
        metadataRoomTimer_->stop();
    emit isRecordingChanged(recording);
}

void ScreenRecorder::setLastError(std::optional<QString> error)
{
    if (lastError_ == error)
        return;
    lastError_ = std::move(error);
    emit lastErrorChanged();
}

// Runs work on the recorder's own thread, never on the pool that Qt shares
// (its painter waits there on the main thread). The future finishes on the
// main thread after what the work published there, so whoever watches it
// sees the state of its end.
QFuture<void> ScreenRecorder::runOnWorker(std::function<void()> work)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    work_->post([this, promise, work = std::move(work)] {
        work();
        postToMain([promise] { promise->finish(); });
    });
    return future;
}

void ScreenRecorder::postToMain(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

QString ScreenRecorder::currentPath() const
{
    std::lock_guard lock(mutex_);
    return currentPath_;
}

std::optional<QDateTime> ScreenRecorder::captureStartDate() const
{
    std::lock_guard lock(mutex_);
    return captureStartDate_;
}

std::optional<QString> ScreenRecorder::pendingSystemAudioFile() const
{
    std::lock_guard lock(mutex_);
    return pendingSystemAudioFile_;
}

std::optional<double> ScreenRecorder::pendingSystemAudioOffset() const
{
    std::lock_guard lock(mutex_);
    return pendingSystemAudioOffset_;
}

CaptureStatistics ScreenRecorder::statistics() const
{
    std::lock_guard lock(mutex_);
    return stream_ ? stream_->statistics() : lastStatistics_;
}

void ScreenRecorder::setCaptureSystemAudio(bool capture)
{
    std::lock_guard lock(mutex_);
    captureSystemAudio_ = capture;
}

void ScreenRecorder::setPendingCompanions(const PendingCompanions& companions)
{
    std::lock_guard lock(mutex_);
    pending_ = companions;
}

ScreenRecorder::PendingCompanions ScreenRecorder::pendingCompanions() const
{
    std::lock_guard lock(mutex_);
    return pending_;
}

void ScreenRecorder::setSystemAudioFactory(SystemAudioTrackFactory factory)
{
    std::lock_guard lock(mutex_);
    systemAudioFactory_ = std::move(factory);
}

void ScreenRecorder::setMovieFinisher(MovieFinisher finisher)
{
    std::lock_guard lock(mutex_);
    movieFinisher_ = std::move(finisher);
}

// ---- Displays --------------------------------------------------------------

QFuture<void> ScreenRecorder::refreshDisplays()
{
    return runOnWorker([this] { runRefresh(); });
}

void ScreenRecorder::runRefresh()
{
    std::string error;
    auto connection = x11::XConnection::open(&error);
    if (!connection) {
        postToMain([this, error] { setLastError(QString::fromStdString(error)); });
        return;
    }
    auto displays = x11::listDisplays(*connection);
    postToMain([this, displays] {
        availableDisplays_ = displays;
        emit availableDisplaysChanged();
        if (!selectedDisplayID_ && !displays.empty())
            setSelectedDisplayID(displays.front().id);
    });
}

// ---- Start -----------------------------------------------------------------

QFuture<void> ScreenRecorder::start(const CaptureTarget& target)
{
    // Settings are read here, on the main thread, not on the worker.
    const bool hideDesktop = AppSettings::boolValue(QStringLiteral("hideDesktopItems"));
    return runOnWorker([this, target, hideDesktop] { runStart(target, hideDesktop); });
}

void ScreenRecorder::failStart(const QString& error)
{
    postToMain([this, error] { setLastError(error); });
}

std::optional<ScreenRecorder::Resolved> ScreenRecorder::resolve(const CaptureTarget& target, bool hideDesktop,
                                                                QString* error)
{
    std::string problem;
    auto connection = x11::XConnection::open(&problem);
    if (!connection || !x11::CapturePermissions::screenCaptureAllowed()) {
        *error = QString::fromStdString(problem);
        return std::nullopt;
    }
    // Our own windows (capture bar, overlays, camera preview) never show.
    const x11::Exclusions exclusions{uint32_t(::getpid()), hideDesktop};
    const auto displays = x11::listDisplays(*connection);
    Resolved resolved;
    if (auto* full = std::get_if<CaptureTarget::FullScreen>(&target.value)) {
        const x11::DisplayInfo* display = displays.empty() ? nullptr : &displays.front();
        for (const auto& candidate : displays) {
            if (candidate.id == full->displayID)
                display = &candidate;
        }
        if (!display) {
            *error = message(RecorderError::NoDisplay);
            return std::nullopt;
        }
        const int width = display->pixelWidth - display->pixelWidth % 2;
        const int height = display->pixelHeight - display->pixelHeight % 2;
        resolved.source = x11::AreaSource::create(display->bounds, width, height, display->id, exclusions, &problem);
        resolved.captureRect = display->bounds;
        resolved.pointWidth = display->bounds.width();
        resolved.pointHeight = display->bounds.height();
    } else if (auto* region = std::get_if<CaptureTarget::Region>(&target.value)) {
        auto display = std::find_if(displays.begin(), displays.end(),
                                    [&](const x11::DisplayInfo& d) { return d.id == region->displayID; });
        if (display == displays.end()) {
            *error = message(RecorderError::NoDisplay);
            return std::nullopt;
        }
        const QRectF rect = region->rect.translated(display->bounds.topLeft());
        const int width = wholeEven(rect.width(), display->scale);
        const int height = wholeEven(rect.height(), display->scale);
        const QRect area(int(std::lround(rect.x())), int(std::lround(rect.y())), width, height);
        resolved.source = x11::AreaSource::create(area, width, height, display->id, exclusions, &problem);
        resolved.captureRect = rect;
        resolved.pointWidth = int(region->rect.width());
        resolved.pointHeight = int(region->rect.height());
    } else if (auto* window = std::get_if<CaptureTarget::Window>(&target.value)) {
        auto info = x11::findWindow(*connection, window->windowID);
        if (!info) {
            *error = message(RecorderError::NoWindow);
            return std::nullopt;
        }
        const x11::DisplayInfo* display = displayOfFrame(displays, info->frame);
        if (!display) {
            *error = message(RecorderError::NoDisplay);
            return std::nullopt;
        }
        const int width = wholeEven(info->frame.width(), display->scale);
        const int height = wholeEven(info->frame.height(), display->scale);
        // The part of the display that the frame covers now, windows in front
        // included: picture and pointer share this rectangle, also when the
        // window moves later.
        auto source = x11::AreaSource::create(info->frame, width, height, display->id, exclusions, &problem);
        if (source)
            source->watchWindow(info->id);
        resolved.source = std::move(source);
        resolved.captureRect = info->frame;
        resolved.pointWidth = info->frame.width();
        resolved.pointHeight = info->frame.height();
        // The window's program is brought forward before the recording
        // starts, when a window manager runs to do it.
        if (info->pid && x11::askToActivate(connection->get(), connection->root(), info->id))
            std::this_thread::sleep_for(kActivationWait);
    } else {
        return std::nullopt;  // devices have their own recorder
    }
    if (!resolved.source) {
        *error = QString::fromStdString(problem);
        return std::nullopt;
    }
    return resolved;
}

void ScreenRecorder::runStart(const CaptureTarget& target, bool hideDesktop)
{
    {
        std::lock_guard lock(mutex_);
        if (active_ || starting_ || stopping_)
            return;
        starting_ = true;
    }
    struct ClearStarting {
        ScreenRecorder* recorder;
        ~ClearStarting()
        {
            std::lock_guard lock(recorder->mutex_);
            recorder->starting_ = false;
        }
    } clearStarting{this};

    if (std::holds_alternative<CaptureTarget::Device>(target.value))
        return;
    joinFinishers(true);
    QString error;
    auto resolved = resolve(target, hideDesktop, &error);
    if (!resolved) {
        failStart(error);
        return;
    }
    RecordingMetadata meta;
    meta.displayWidth = resolved->source->width();
    meta.displayHeight = resolved->source->height();
    meta.displayPointWidth = resolved->pointWidth;
    meta.displayPointHeight = resolved->pointHeight;

    const QString folder = RecordingStore::unsavedDirectory();
    const QString moviePath = QDir(folder).filePath(RecordingStore::movieFileName(QDateTime::currentDateTime()));
    uint64_t generation = 0;
    bool withSystemAudio = false;
    SystemAudioTrackFactory audioFactory;
    {
        std::lock_guard lock(mutex_);
        generation = ++generation_;
        earlySystemAudioFailure_.reset();
        startPublished_ = false;
        withSystemAudio = captureSystemAudio_;
        audioFactory = systemAudioFactory_;
    }
    // The system's sound is listened to first, and the rest is set up while
    // it comes in: an audio server playing at a long latency sends a new
    // listener nothing for up to two seconds, and the movie's clock starts
    // only once it does, so the recording opens with the sound of its first
    // moment.
    std::unique_ptr<SystemAudioTrack> systemAudio;
    std::optional<QString> systemAudioFile;
    if (withSystemAudio) {
        const QString audioPath = RecordingStore::systemAudioPath(moviePath);
        systemAudioFile = QFileInfo(audioPath).fileName();
        if (audioFactory)
            systemAudio = audioFactory(
                audioPath,
                [this, generation](const QString& reason) {
                    systemAudioTold(generation, QStringLiteral("System audio is not recorded: ") + reason);
                },
                [this, generation](const QString& reason) {
                    systemAudioTold(generation, QStringLiteral("System audio stopped recording. ") + reason
                                                    + QStringLiteral(" Its sound until then is kept."));
                });
    }
    media::MovieSettings settings;
    settings.width = meta.displayWidth;
    settings.height = meta.displayHeight;
    settings.framesPerSecond = framesPerSecond;
    std::string problem;
    std::shared_ptr<media::MovieWriter> writer = media::MovieWriter::create(
        moviePath.toStdString(), settings,
        [this, generation](const std::string& reason) { writerFailed(generation, reason); }, &problem);
    if (!writer) {
        failStart(QString::fromStdString(problem));
        return;
    }
    std::unique_ptr<media::ReservedPrivateFile> metadataFile =
        media::ReservedPrivateFile::create(metadataPathOf(moviePath), kMetadataRoomBytes);
    // Sound that has not come by then starts late in its file, as silence.
    if (systemAudio && !systemAudio->waitUntilListening(kSystemAudioWait))
        CaptureLog::log(QStringLiteral("system audio: no sound came in before the recording started"));
    auto stream = std::make_unique<ScreenCaptureStream>(
        std::move(resolved->source), writer, framesPerSecond,
        [this, generation](const std::string& reason) { streamStopped(generation, reason); },
        [this, generation](const std::string& notice) { streamNoticed(generation, QString::fromStdString(notice)); });
    {
        std::lock_guard finalize(finalizeMutex_);
        movieFinishedGeneration_.reset();
    }
    if (systemAudio)
        systemAudio->startClock();
    stream->start();
    // The movie's time zero, which the companions' offsets are measured from.
    const QDateTime started = wallDateOf(stream->startNs());
    {
        std::lock_guard lock(mutex_);
        stream_ = std::move(stream);
        writer_ = writer;
        systemAudio_ = std::move(systemAudio);
        metadataFile_ = std::move(metadataFile);
        currentPath_ = moviePath;
        captureStartDate_ = started;
        pending_ = {};
        pendingSystemAudioFile_ = systemAudioFile;
        pendingSystemAudioOffset_ = 0.0;
        pendingMeta_ = meta;
        active_ = true;
    }
    cursorTracker_.begin(resolved->captureRect);
    postToMain([this] {
        std::optional<QString> startNotice;
        {
            std::lock_guard lock(mutex_);
            startPublished_ = true;
            startNotice = std::exchange(earlySystemAudioFailure_, std::nullopt);
        }
        setRecording(true);
        setLastError(startNotice);
        if (startNotice)
            emit noticed(*startNotice);
    });
}

// ---- Failures while recording ----------------------------------------------

void ScreenRecorder::streamStopped(uint64_t generation, const std::string& reason)
{
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_)
            return;
        active_ = false;
    }
    // The stream finished the movie before calling here.
    signalMovieFinished(generation);
    const QString text = QString::fromStdString(reason);
    postToMain([this, text] {
        setLastError(text);
        setRecording(false);
        emit stoppedItself(text);
    });
}

void ScreenRecorder::writerFailed(uint64_t generation, const std::string& reason)
{
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_)
            return;
        active_ = false;
    }
    const QString text = QStringLiteral("Recording failed: ") + QString::fromStdString(reason);
    signalMovieFinished(generation);
    postToMain([this, text] {
        setLastError(text);
        setRecording(false);
        emit stoppedItself(text);
    });
}

// The movie goes on without system sound (its file could not be made, or the
// sound stopped coming in); the user hears of it once, as of the movie's and
// the metadata's failures.
void ScreenRecorder::systemAudioTold(uint64_t generation, const QString& text)
{
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_)
            return;
    }
    {
        // Before the start has published itself on the main thread, its
        // clearing of lastError would hide the message (the sound's first
        // moment comes with the movie's): the start publishes it instead.
        std::lock_guard lock(mutex_);
        if (!startPublished_) {
            earlySystemAudioFailure_ = text;
            return;
        }
    }
    postToMain([this, text] {
        setLastError(text);
        emit noticed(text);
    });
}

void ScreenRecorder::streamNoticed(uint64_t generation, const QString& notice)
{
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_)
            return;
    }
    postToMain([this, notice] { emit noticed(notice); });
}

// ---- Stop ------------------------------------------------------------------

QFuture<void> ScreenRecorder::stop(bool discard)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            QPromise<void> done;
            done.start();
            done.finish();
            return done.future();
        }
        stopping_ = true;
    }
    return runOnWorker([this, discard] {
        runStop(discard);
        std::lock_guard lock(mutex_);
        stopping_ = false;
    });
}

std::optional<std::int64_t> ScreenRecorder::endPicture()
{
    std::lock_guard lock(mutex_);
    if (!stream_ || !active_)
        return std::nullopt;
    const std::int64_t endNs = steadyNowNs();
    stream_->endAt(endNs);
    if (systemAudio_)
        systemAudio_->endAt(endNs);
    return endNs;
}

void ScreenRecorder::signalMovieFinished(uint64_t generation)
{
    {
        std::lock_guard lock(finalizeMutex_);
        movieFinishedGeneration_ = generation;
    }
    finalizeWake_.notify_all();
}

// Finishes the movie on a helper thread and waits for it, at most 3 s
// without progress: a busy machine may take longer to drain the encoder, and
// a movie handed over before its end is written opens as an empty one. Only
// the finish of this recording's generation ends this wait.
bool ScreenRecorder::waitForMovie(uint64_t generation, std::shared_ptr<media::MovieWriter> writer)
{
    {
        std::lock_guard lock(mutex_);
        auto done = std::make_shared<std::atomic<bool>>(false);
        finishers_.push_back({std::thread([this, generation, writer, done, finish = movieFinisher_] {
                                  finish(*writer);
                                  signalMovieFinished(generation);
                                  done->store(true);
                              }),
                              done});
    }
    const auto progress = [&] { return writer->framesWritten() + writer->packetsWritten(); };
    std::unique_lock lock(finalizeMutex_);
    for (int64_t seen = progress();;) {
        if (finalizeWake_.wait_for(lock, kMovieFinishLimit, [&] { return movieFinishedGeneration_ == generation; }))
            return true;
        const int64_t now = progress();
        if (now == seen)
            return false;
        seen = now;
    }
}

void ScreenRecorder::runStop(bool discard)
{
    std::unique_ptr<ScreenCaptureStream> stream;
    std::shared_ptr<media::MovieWriter> writer;
    std::unique_ptr<SystemAudioTrack> systemAudio;
    std::unique_ptr<media::ReservedPrivateFile> metadataFile;
    QString moviePath;
    RecordingMetadata meta;
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (!stream_ && currentPath_.isEmpty())
            return;  // nothing runs: no file, no callback
        stream = std::move(stream_);
        writer = std::move(writer_);
        systemAudio = std::move(systemAudio_);
        metadataFile = std::move(metadataFile_);
        moviePath = currentPath_;
        generation = generation_;
    }
    CursorTracker::Result tracked = cursorTracker_.end();
    {
        std::lock_guard lock(mutex_);
        meta = pendingMeta_;
        meta.moves = std::move(tracked.moves);
        meta.clicks = std::move(tracked.clicks);
        if (!tracked.keys.empty())
            meta.keys = std::move(tracked.keys);
        if (!tracked.cursorShapes.empty())
            meta.cursorShapes = std::move(tracked.cursorShapes);
        if (!tracked.cursorShapeFrames.empty())
            meta.cursorShapeFrames = std::move(tracked.cursorShapeFrames);
        meta.cameraFile = toStd(pending_.pendingCameraFile);
        meta.cameraOffset = RecordingMetadata::companionOffset(meta.cameraFile, pending_.pendingCameraOffset);
        meta.audioFile = toStd(pending_.pendingAudioFile);
        meta.audioOffset = RecordingMetadata::companionOffset(meta.audioFile, pending_.pendingAudioOffset);
    }
    if (stream) {
        stream->stop();
        std::lock_guard lock(mutex_);
        lastStatistics_ = stream->statistics();
    }
    if (systemAudio) {
        const bool completed = systemAudio->finish();
        systemAudio.reset();
        std::optional<QString> file;
        std::optional<double> offset;
        {
            std::lock_guard lock(mutex_);
            file = pendingSystemAudioFile_;
            offset = pendingSystemAudioOffset_;
        }
        const QString path = file && !moviePath.isEmpty() ? QFileInfo(moviePath).dir().filePath(*file) : QString();
        // A file whose writing broke off (a full disk) plays up to there:
        // it is kept as far as it goes, like the movie.
        if (!discard && file && (completed || (!path.isEmpty() && media::holdsSound(path)))) {
            meta.systemAudioFile = toStd(file);
            meta.systemAudioOffset = offset;
        } else if (!path.isEmpty()) {
            QFile::remove(path);
        }
    } else if (discard && !moviePath.isEmpty()) {
        std::lock_guard lock(mutex_);
        if (pendingSystemAudioFile_)
            QFile::remove(QFileInfo(moviePath).dir().filePath(*pendingSystemAudioFile_));
    }
    if (writer)
        waitForMovie(generation, writer);
    if (!moviePath.isEmpty()) {
        if (discard) {
            QFile::remove(moviePath);
        } else {
            writeMetadata(moviePath, meta, std::move(metadataFile));
            postToMain([this, moviePath] {
                if (onFinish)
                    onFinish(moviePath);
            });
        }
    }
    {
        std::lock_guard lock(mutex_);
        currentPath_.clear();
        active_ = false;
    }
    postToMain([this] { setRecording(false); });
}

// Keeps room for the metadata as the recording grows; on the worker.
void ScreenRecorder::growMetadataRoom()
{
    std::lock_guard lock(mutex_);
    if (!metadataFile_ || !captureStartDate_)
        return;
    const int64_t seconds = std::max<int64_t>(0, captureStartDate_->secsTo(QDateTime::currentDateTime()));
    metadataFile_->reserve(kMetadataRoomBytes + seconds * kMetadataRoomBytesPerSecond);
}

void ScreenRecorder::writeMetadata(const QString& moviePath, const RecordingMetadata& metadata,
                                   std::unique_ptr<media::ReservedPrivateFile> file)
{
    const QString path = metadataPathOf(moviePath);
    QString failure;
    try {
        const std::string text = metadata.encode();
        // Private like the movie it describes, and never written through a
        // link planted at its name; into the room kept for it when there is.
        failure = file ? file->write(text) : media::writePrivateFile(path, text);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!failure.isEmpty())
        postToMain([this, failure] { setLastError(QStringLiteral("Could not save metadata: ") + failure); });
}

} // namespace ostrel

#include "moc_ScreenRecorder.cpp"
