/*
 * Connects the flow's recorder ports to the engines: calls go down to a recorder held by
 * reference, and its signals and finish callback come back up through whatever callbacks are set
 * on the port at that moment. The recorder must outlive its port, because the port's destructor
 * still uses it to undo the wiring. Completions that arrive later capture the recorder through a
 * QPointer and copies of values, not the port.
 */
#include "captureflow/EnginePorts.h"

#include "capture/CompanionRecorder.h"
#include "capture/DeviceRecorder.h"
#include "capture/ScreenRecorder.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>

namespace ostrel {

namespace {

// Runs `then` on the main thread once the future has finished.
void whenDone(QFuture<void> future, QObject* context, std::function<void()> then)
{
    // Owned by the context: if that is destroyed first, the watcher goes with it and `then` never
    // runs.
    auto* watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcher<void>::finished, watcher, [watcher, then = std::move(then)] {
        watcher->deleteLater();
        then();
    });
    // Set after the connection, so that a future that has already finished is still reported.
    watcher->setFuture(future);
}

} // namespace

ScreenMoviePort::ScreenMoviePort(ScreenRecorder& recorder)
    : recorder_(recorder)
{
    // The recorder has one onFinish slot, so a port takes it over for as long as it lives.
    recorder_.onFinish = [this](const QString& path) {
        if (onFinish)
            onFinish(path);
    };
    // The context object is the recorder, as the port is no QObject; Qt therefore does not drop
    // the connection when the port dies, and the destructor has to.
    stoppedItself_ = QObject::connect(&recorder_, &ScreenRecorder::stoppedItself, &recorder_, [this](const QString& reason) {
        if (onEndedItself)
            onEndedItself(reason);
    });
    noticed_ = QObject::connect(&recorder_, &ScreenRecorder::noticed, &recorder_, [this](const QString& text) {
        if (onNotice)
            onNotice(text);
    });
}

ScreenMoviePort::~ScreenMoviePort()
{
    QObject::disconnect(stoppedItself_);
    QObject::disconnect(noticed_);
    recorder_.onFinish = {};
}

void ScreenMoviePort::start(const CaptureTarget& target, bool systemAudio,
                            std::function<void(std::optional<QString>)> done)
{
    recorder_.setCaptureSystemAudio(systemAudio);
    QPointer<ScreenRecorder> recorder(&recorder_);
    // The future carries no result, so success is read from the recorder's state once it finishes.
    // A recorder that is gone, no longer recording or without a path counts as a failed start.
    whenDone(recorder_.start(target), &recorder_, [recorder, done] {
        if (!recorder || !recorder->isRecording() || recorder->currentPath().isEmpty())
            done(std::nullopt);
        else
            done(recorder->currentPath());
    });
}

void ScreenMoviePort::clearLastError()
{
    recorder_.clearLastError();
}

std::optional<QDateTime> ScreenMoviePort::captureStartDate() const
{
    return recorder_.captureStartDate();
}

void ScreenMoviePort::stop(bool discard, const CompanionHandOff& companions, std::function<void()> done)
{
    // The companions go in before the stop they belong to; a discarded movie gets none.
    if (!discard) {
        ScreenRecorder::PendingCompanions pending;
        pending.pendingCameraFile = companions.cameraFile;
        pending.pendingCameraOffset = companions.cameraOffset;
        pending.pendingAudioFile = companions.audioFile;
        pending.pendingAudioOffset = companions.audioOffset;
        recorder_.setPendingCompanions(pending);
    }
    whenDone(recorder_.stop(discard), &recorder_, std::move(done));
}

DeviceMoviePort::DeviceMoviePort(DeviceRecorder& recorder)
    : recorder_(recorder)
{
    recorder_.onFinish = [this](const QString& path) {
        if (onFinish)
            onFinish(path);
    };
    endedItself_ = QObject::connect(&recorder_, &DeviceRecorder::endedItself, &recorder_, [this](const QString& reason) {
        if (onEndedItself)
            onEndedItself(reason);
    });
}

DeviceMoviePort::~DeviceMoviePort()
{
    QObject::disconnect(endedItself_);
    recorder_.onFinish = {};
}

void DeviceMoviePort::start(const CaptureTarget& target, bool, std::function<void(std::optional<QString>)> done)
{
    // Only a device target can be recorded here; for another kind `done` gets none and the
    // recorder is left alone.
    const auto* device = std::get_if<CaptureTarget::Device>(&target.value);
    if (!device) {
        done(std::nullopt);
        return;
    }
    recorder_.start(device->deviceID);
    // Runs before start() returns, unlike the screen port's, so a caller must be ready for `done`
    // inside the call.
    done(recorder_.currentPath());
}

std::optional<QDateTime> DeviceMoviePort::captureStartDate() const
{
    return recorder_.captureStartDate();
}

void DeviceMoviePort::stop(bool discard, const CompanionHandOff& companions, std::function<void()> done)
{
    if (!discard) {
        recorder_.pendingCameraFile = companions.cameraFile;
        recorder_.pendingCameraOffset = companions.cameraOffset;
        recorder_.pendingAudioFile = companions.audioFile;
        recorder_.pendingAudioOffset = companions.audioOffset;
    }
    recorder_.stop(discard, std::move(done));
}

CompanionPortAdapter::CompanionPortAdapter(CompanionRecorder& recorder, bool needsFirstFrame)
    : recorder_(recorder)
    , needsFirstFrame_(needsFirstFrame)
{
    endedItself_ = QObject::connect(&recorder_, &CompanionRecorder::endedItself, &recorder_, [this](const QString& reason) {
        if (onEndedItself)
            onEndedItself(reason);
    });
}

CompanionPortAdapter::~CompanionPortAdapter()
{
    QObject::disconnect(endedItself_);
}

void CompanionPortAdapter::refreshDevices()
{
    recorder_.refreshDevices();
}

bool CompanionPortAdapter::hasSelection() const
{
    return recorder_.selectedDeviceID().has_value();
}

void CompanionPortAdapter::arm()
{
    recorder_.arm();
}

void CompanionPortAdapter::disarm()
{
    recorder_.disarm();
}

bool CompanionPortAdapter::isRecording() const
{
    // Recording means that the recorder has a current path, the same value stopRecording later
    // checks on disk.
    return recorder_.currentPath().has_value();
}

void CompanionPortAdapter::startRecording(const QString& path)
{
    recorder_.startRecording(path);
}

void CompanionPortAdapter::stopRecording(std::function<void(std::optional<QString>, std::optional<QDateTime>)> done)
{
    // Taken before the stop, like the date below, and judged in the callback once the stop is
    // through.
    const std::optional<QString> path = recorder_.currentPath();
    QPointer<CompanionRecorder> recorder(&recorder_);
    // Copied so that the callback need not reach back into the adapter, which may be gone by then.
    const bool needsFirstFrame = needsFirstFrame_;
    // The first frame's date is read before the stop clears the recording.
    const std::optional<QDateTime> first = recorder_.recordStartDate();
    // Without a movieEnd function, or when it answers none, no end is passed on.
    const std::optional<std::int64_t> untilNs = movieEnd ? movieEnd() : std::nullopt;
    recorder_.stopRecording(
        [recorder, path, first, needsFirstFrame, done] {
            // A microphone's first sample may come only during the stop,
            // from sound its device held back.
            const std::optional<QDateTime> started = first ? first : recorder ? recorder->recordStartDate() : first;
            // A missing or empty file is not kept, whichever companion wrote it.
            const bool exists = path && QFileInfo(*path).isFile() && QFileInfo(*path).size() > 0;
            // A camera file without a single frame has no duration: not kept.
            if (!exists || (needsFirstFrame && !started))
                done(std::nullopt, started);
            else
                done(path, started);
        },
        untilNs);
}

void CompanionPortAdapter::discardRecording(std::function<void()> done)
{
    recorder_.discardRecording(std::move(done));
}

} // namespace ostrel
