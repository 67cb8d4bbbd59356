/*
 * Takes one external device from selection to a finished movie. start() opens the input, creates a
 * DeviceRecording from its format and lets the session feed it. stop() ends the session first,
 * because its frame handler points into the recording, then passes the recording and a copy of the
 * metadata to a pool thread, whose results come back as queued calls on the main thread. Two
 * members carry the state: recording_ holds a movie that no stop has taken yet, and stopWaiters_
 * is non-empty from then until the file work is done.
 */
#include "capture/DeviceRecorder.h"

#include "capture/CaptureClock.h"
#include "capture/MicrophoneRecorder.h"
#include "platform/media/AudioTrackExtractor.h"
#include "platform/media/DeviceScanner.h"
#include "platform/media/PrivateOutput.h"
#include "storage/Recording.h"
#include "storage/RecordingStore.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

namespace ostrel {
namespace {

const QString kCouldNotOpen = QStringLiteral("Could not open the device.");
const QString kStillRecording = QStringLiteral("A device recording is still under way.");
const QString kDeviceEnded = QStringLiteral("The device stopped delivering pictures.");

} // namespace

std::optional<QString> pairedAudioSource(const media::DeviceInfo& device, const media::DeviceList& microphones)
{
    // Without this check an empty path plus "/" would match every microphone whose path is
    // absolute.
    if (device.hardwarePath.isEmpty())
        return std::nullopt;
    // The audio server names sysfs paths without the "/sys" mount point.
    QString hardware = device.hardwarePath;
    if (hardware.startsWith(QLatin1String("/sys/")))
        hardware = hardware.mid(4);
    for (const media::DeviceInfo& microphone : microphones) {
        QString path = microphone.hardwarePath;
        if (path.startsWith(QLatin1String("/sys/")))
            path = path.mid(4);
        // The added slash keeps neighbours apart: for the device "/sys/devices/usb1/1-2", cut to
        // "/devices/usb1/1-2", a source at "/devices/usb1/1-2/sound" matches, but one at
        // "/devices/usb1/1-20/sound" does not. The first match wins.
        if (!path.isEmpty() && (path == hardware || path.startsWith(hardware + QLatin1Char('/'))))
            return microphone.url;
    }
    return std::nullopt;
}

DeviceRecorder::Backend DeviceRecorder::systemBackend()
{
    Backend backend;
    backend.listDevices = [] {
        // Asked once per listing, so every device is paired against the same set of sources.
        const media::DeviceList microphones = listMicrophones(nullptr);
        media::DeviceList external;
        for (media::DeviceInfo device : media::DeviceScanner::scan()) {
            if (device.kind != media::DeviceKind::External)
                continue;
            device.audioSource = pairedAudioSource(device, microphones).value_or(QString());
            external.push_back(device);
        }
        return external;
    };
    backend.moviesFolder = &RecordingStore::unsavedDirectory;
    return backend;
}

DeviceRecorder::DeviceRecorder(Backend backend, QObject* parent)
    : QObject(parent)
    , backend_(std::move(backend))
    , session_(media::DeviceInput::Options{AV_PIX_FMT_NONE, true})
{
    connect(&session_, &DeviceSession::inputEnded, this, &DeviceRecorder::onInputEnded);
    if (backend_.watchDevices) {
        watcher_ = std::make_unique<media::DeviceWatcher>();
        connect(watcher_.get(), &media::DeviceWatcher::devicesChanged, this, &DeviceRecorder::refreshDevices);
    }
    refreshDevices();
}

// A recording still held here is finished by its own destructor, which blocks until the movie is
// closed, but no metadata file is written for it. A stop already on the pool goes on with its own
// copies and finds the guarded pointer null.
DeviceRecorder::~DeviceRecorder()
{
    session_.stop(); // the reader refers to the recording
    recording_.reset();
}

void DeviceRecorder::refreshDevices()
{
    devices_ = backend_.listDevices ? backend_.listDevices() : media::DeviceList{};
    // Sent before the selection is adjusted, so a listener may still see the ID of a device that
    // has gone. The selection survives while its device is listed; otherwise it moves to the first
    // device, or to none when the list is empty.
    emit devicesChanged();
    if (selectedDeviceID_ && selectedDevice())
        return;
    setSelectedDeviceID(devices_.empty() ? std::nullopt : std::optional<QString>(devices_.front().uniqueID));
}

// The ID is not checked against devices_; with an unknown one selectedDevice() returns nothing.
void DeviceRecorder::setSelectedDeviceID(const std::optional<QString>& deviceID)
{
    if (selectedDeviceID_ == deviceID)
        return;
    selectedDeviceID_ = deviceID;
    emit selectedDeviceIDChanged();
}

std::optional<media::DeviceInfo> DeviceRecorder::selectedDevice() const
{
    for (const media::DeviceInfo& device : devices_) {
        if (selectedDeviceID_ && device.uniqueID == *selectedDeviceID_)
            return device;
    }
    return std::nullopt;
}

void DeviceRecorder::setError(const QString& message)
{
    lastError_ = message;
    emit lastErrorChanged();
    setRecording(false);
}

// Signals only a real change: when a device ends by itself, onInputEnded() turns the flag off and
// the later stop turns it off again without a second signal.
void DeviceRecorder::setRecording(bool recording)
{
    if (isRecording_ == recording)
        return;
    isRecording_ = recording;
    emit isRecordingChanged();
}

void DeviceRecorder::start(const QString& deviceID)
{
    currentPath_.reset(); // until this start succeeds, nothing looks like a running capture
    // recording_ stays set after the device ended by itself, until a stop takes it; from then on
    // stopWaiters_ is non-empty until the pool's work is done.
    if (recording_ || !stopWaiters_.empty()) {
        setError(kStillRecording);
        return;
    }
    const media::DeviceInfo* device = nullptr;
    for (const media::DeviceInfo& candidate : devices_) {
        if (candidate.uniqueID == deviceID)
            device = &candidate;
    }
    if (!device) {
        setError(kCouldNotOpen);
        return;
    }
    QString error;
    // Opened here and not on the session's reader thread, because the movie can only be created
    // once the picture size and sound format are known.
    std::unique_ptr<media::DeviceInput> input = media::DeviceInput::open(*device, {AV_PIX_FMT_NONE, true}, &error);
    if (!input) {
        setError(error.isEmpty() ? kCouldNotOpen : error);
        return;
    }
    std::optional<PulseSourceInfo> pairedAudio;
    // The input's own sound takes precedence. If the audio server cannot be reached, pairedAudio
    // stays empty and the movie is made without a sound track.
    if (!input->hasAudio() && !device->audioSource.isEmpty()) {
        if (auto connection = PulseConnection::open(audioClientName(), &error))
            pairedAudio = connection->source(device->audioSource);
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QString folder = backend_.moviesFolder ? backend_.moviesFolder() : RecordingStore::unsavedDirectory();
    const QString moviePath = QDir(folder).filePath(RecordingStore::movieFileName(now));
    recording_ = DeviceRecording::create(moviePath, *input, pairedAudio, &error);
    if (!recording_) {
        setError(error);
        return;
    }
    meta_ = RecordingMetadata{};
    meta_.displayWidth = meta_.displayPointWidth = input->width();
    meta_.displayHeight = meta_.displayPointHeight = input->height();
    meta_.isDeviceRecording = true;
    currentPath_ = moviePath;
    captureStartDate_ = now;
    pendingCameraFile.reset();
    pendingCameraOffset.reset();
    pendingAudioFile.reset();
    pendingAudioOffset.reset();

    // Companion offsets are measured from captureStartDate: make it the
    // movie's time zero as soon as that is known.
    QPointer<DeviceRecorder> self(this);
    // Must be set before the recording starts. It runs on the recording's queue, so the date is
    // posted to the main thread; the path comparison there drops a date that arrives after
    // currentPath_ has moved on to another movie.
    recording_->onFirstPicture = [self, moviePath](std::int64_t zeroNs) {
        const QDateTime date = wallDateOf(zeroNs);
        QMetaObject::invokeMethod(qApp, [self, moviePath, date] {
            if (self && self->currentPath_ == moviePath)
                self->captureStartDate_ = date;
        }, Qt::QueuedConnection);
    };
    // A sound failure does not fail the start: lastError is then set while isRecording turns true,
    // and the pictures are recorded without sound.
    const QString audioError = recording_->start(session_, std::move(input), pairedAudio);
    lastError_ = audioError.isEmpty() ? std::nullopt : std::optional<QString>(audioError);
    emit lastErrorChanged();
    setRecording(true);
}

void DeviceRecorder::onInputEnded(const QString& message)
{
    // The signal comes through the event loop, so a stop may have taken the recording in the
    // meantime; that stop finishes the movie and nothing is announced here.
    if (!recording_ || !stopWaiters_.empty())
        return;
    // A plain end of input arrives with an empty message and gets the general text.
    lastError_ = message.isEmpty() ? kDeviceEnded : message;
    emit lastErrorChanged();
    // The movie is not finished here: its metadata must name the camera and
    // microphone files, which the capture flow hands over with the stop it
    // makes now.
    session_.stop();
    setRecording(false);
    emit endedItself(*lastError_);
}

// When a stop is already running, the discard value of a further call is ignored: the first call
// decides whether the movie is kept. With nothing recording, done runs before this returns.
void DeviceRecorder::stop(bool discard, std::function<void()> done)
{
    if (!done)
        done = [] {};
    if (!stopWaiters_.empty()) {
        stopWaiters_.push_back(std::move(done)); // one stop at a time
        return;
    }
    if (!recording_) {
        done();
        return;
    }
    // Queued before the work begins, since a non-empty list is what marks a stop as running.
    stopWaiters_.push_back(std::move(done));
    finishRecording(discard);
}

// Finishing a movie waits on its writer for as long as that takes: never on
// the pool that Qt shares, whose threads its painter waits on from the main
// thread. Its threads end with the process, after the movies they finish.
static QThreadPool& finishingPool()
{
    static QThreadPool pool;
    return pool;
}

void DeviceRecorder::finishRecording(bool discard)
{
    // Joins the reader thread, so no frame handler can still be using the recording when the pool
    // thread finishes and frees it.
    session_.stop();
    Finishing finishing{*currentPath_, meta_, pendingCameraFile, pendingCameraOffset, pendingAudioFile,
                        pendingAudioOffset};
    // Shared ownership because the pool task is a std::function, which must be copyable.
    std::shared_ptr<DeviceRecording> recording(recording_.release());
    // The pool thread only carries the guarded pointer back; it is read on
    // the main thread, where the recorder lives and dies.
    QPointer<DeviceRecorder> self(this);
    finishingPool().start([self, recording, finishing, discard] {
        recording->finish(); // waits for the movie, however long that takes
        // Recording shows as off once the movie is closed, before the file work; a new start is
        // still refused until finished() has emptied the waiters.
        QMetaObject::invokeMethod(qApp, [self] {
            if (self)
                self->setRecording(false);
        }, Qt::QueuedConnection);
        if (discard)
            QFile::remove(finishing.moviePath);
        else
            finishFiles(finishing);
        QMetaObject::invokeMethod(qApp, [self, discard, path = finishing.moviePath] {
            if (!self)
                return;
            // onFinish runs before the waiters, so their callbacks find the kept movie already
            // reported. A discarded movie gets neither this call nor a metadata file.
            if (!discard && self->onFinish)
                self->onFinish(path);
            self->finished();
        }, Qt::QueuedConnection);
    });
}

void DeviceRecorder::finished()
{
    std::vector<std::function<void()>> waiters;
    // Emptied before the calls, so a waiter may start a new recording or stop again without being
    // refused or changing the list being walked.
    waiters.swap(stopWaiters_);
    for (const auto& waiter : waiters)
        waiter();
}

RecordingMetadata DeviceRecorder::finishFiles(const Finishing& finishing)
{
    RecordingMetadata meta = finishing.meta;
    const QString audioPath = RecordingStore::deviceAudioPath(finishing.moviePath);
    // A failed extraction, as with a movie that has no sound, only leaves the device audio fields
    // unset; the metadata is still written.
    if (media::AudioTrackExtractor::extract(finishing.moviePath, audioPath, nullptr)) {
        meta.deviceAudioFile = QFileInfo(audioPath).fileName().toStdString();
        // Zero because this sound is taken from the movie itself and so shares its timeline.
        meta.deviceAudioOffset = 0;
    }
    auto text = [](const std::optional<QString>& value) {
        return value ? std::optional<std::string>(value->toStdString()) : std::nullopt;
    };
    meta.cameraFile = text(finishing.cameraFile);
    meta.cameraOffset = RecordingMetadata::companionOffset(meta.cameraFile, finishing.cameraOffset);
    meta.audioFile = text(finishing.audioFile);
    meta.audioOffset = RecordingMetadata::companionOffset(meta.audioFile, finishing.audioOffset);
    const QString metadataPath = Recording{finishing.moviePath, std::nullopt}.metadataPath();
    // Private like the movie, never written through a link planted at its
    // name; a failure is ignored.
    try {
        media::writePrivateFile(metadataPath, meta.encode());
    } catch (const std::exception&) {
    }
    return meta;
}

} // namespace ostrel

#include "moc_DeviceRecorder.cpp"
