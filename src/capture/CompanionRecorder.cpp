/*
 * Keeps the device choice and runs the life of a companion file. A choice passes through select(),
 * which stores it, checks access and then arms or disarms the subclass. A recording is under way
 * from the moment startRecording() sets currentPath_, but isRecording() turns true only when the
 * writer reports its first frame or sample. Stops and discards share endRecording(), and
 * finishStop() clears the state before it calls those who wait.
 */
#include "capture/CompanionRecorder.h"

#include "capture/CaptureClock.h"
#include "capture/CaptureLog.h"
#include "platform/desktop/AppSettings.h"

#include <QFile>
#include <QFileInfo>

namespace ostrel {

CompanionRecorder::CompanionRecorder(Backend backend, QString settingsKey, QString logTag, QObject* parent)
    : QObject(parent)
    , backend_(std::move(backend))
    , settingsKey_(std::move(settingsKey))
    , logTag_(std::move(logTag))
{
    const QVariant stored = AppSettings::value(settingsKey_);
    // A missing or non-string setting leaves no choice.
    if (stored.typeId() == QMetaType::QString)
        selectedDeviceID_ = stored.toString();
}

std::optional<media::DeviceInfo> CompanionRecorder::selectedDevice() const
{
    if (!selectedDeviceID_)
        return std::nullopt;
    for (const media::DeviceInfo& device : devices_) {
        if (device.uniqueID == *selectedDeviceID_)
            return device;
    }
    return std::nullopt;
}

void CompanionRecorder::refreshDevices()
{
    relistDevices();
    // The choice is gone from the new list: select() with none also removes the setting and
    // disarms.
    if (selectedDeviceID_ && !selectedDevice())
        select(std::nullopt);
}

void CompanionRecorder::relistDevices()
{
    devices_ = backend_.listDevices ? backend_.listDevices() : media::DeviceList{};
    emit devicesChanged();
}

void CompanionRecorder::setSelectedDeviceID(const std::optional<QString>& deviceID)
{
    selectedDeviceID_ = deviceID;
    emit selectedDeviceIDChanged();
}

void CompanionRecorder::select(const std::optional<QString>& deviceID)
{
    // Set first, because selectedDevice() below looks up the new ID.
    setSelectedDeviceID(deviceID);
    if (!deviceID) {
        AppSettings::remove(settingsKey_);
        setPermissionDenied(false);
        disarm();
        return;
    }
    AppSettings::setValue(settingsKey_, *deviceID);
    const std::optional<media::DeviceInfo> device = selectedDevice();
    // An ID that is not in the list is still checked, with a record that holds nothing but the ID.
    const media::DeviceInfo probe = device.value_or(media::DeviceInfo{*deviceID, {}, {}, {}, {}, {}, {}});
    const PermissionStatus status
        = backend_.permission ? backend_.permission(probe) : PermissionStatus::Authorized;
    switch (status) {
    case PermissionStatus::NotDetermined: {
        // Queued even when the answer comes at once, so arm() or denyPermission() runs after
        // select() has returned.
        auto answer = [this](bool granted) {
            QMetaObject::invokeMethod(this, [this, granted] {
                if (granted)
                    arm();
                else
                    denyPermission();
            }, Qt::QueuedConnection);
        };
        if (backend_.requestAccess)
            backend_.requestAccess(probe, answer);
        else
            answer(true);
        break;
    }
    case PermissionStatus::Authorized:
        setPermissionDenied(false);
        arm();
        break;
    case PermissionStatus::Denied:
    case PermissionStatus::Restricted:
        denyPermission();
        break;
    }
}

void CompanionRecorder::denyPermission()
{
    // Does not go through select() with none, which would clear the denied flag that has to be set
    // here.
    setSelectedDeviceID(std::nullopt);
    AppSettings::remove(settingsKey_);
    setPermissionDenied(true);
    disarm();
}

void CompanionRecorder::startRecording(const QString& path)
{
    if (!selectedDevice()) {
        logStartWithoutDevice();
        return;
    }
    currentPath_ = path;
    recordStartDate_.reset();
    // Removes a leftover of the same name, so that it cannot pass for this recording when no frame
    // ever arrives.
    QFile::remove(path);
    CaptureLog::log(QStringLiteral("%1: startRecording → %2").arg(logTag_, QFileInfo(path).fileName()));
    postPendingPath(path);
}

void CompanionRecorder::firstWritten(const QDateTime& date)
{
    QMetaObject::invokeMethod(this, [this, date] {
        recordStartDate_ = date;
        setIsRecording(true);
        CaptureLog::log(logTag_ == QLatin1String("camera") ? QStringLiteral("camera: first frame written")
                                                          : QStringLiteral("audio: first sample written"));
    }, Qt::QueuedConnection);
}

void CompanionRecorder::deviceFailed(const QString& reason)
{
    // A stop under way ends the device on purpose.
    if (currentPath_ && stopWaiters_.empty())
        emit endedItself(reason);
}

void CompanionRecorder::stopRecording(std::function<void()> done, std::optional<std::int64_t> untilNs)
{
    // The end is fixed here, at the call, and not when the capture queue gets to it.
    endRecording(std::move(done), untilNs ? *untilNs : steadyNowNs());
}

void CompanionRecorder::endRecording(std::function<void()> done, std::optional<std::int64_t> keepUntilNs)
{
    // Nothing to stop, so the callback runs at once, before this call returns.
    if (!currentPath_) {
        if (done)
            done();
        return;
    }
    const bool running = !stopWaiters_.empty();
    // An empty callback is stored as a no-op, because a non-empty list is what marks a stop as
    // running. With two stops in a row, the first posts the work and the second only adds its
    // callback; finishStop() then runs both in order.
    stopWaiters_.push_back(done ? std::move(done) : [] {});
    if (running)
        return;
    postEndRecording(
        [this](bool finished) {
            // The completion may come from any thread; the state is touched only after this hop to
            // the recorder's own.
            QMetaObject::invokeMethod(this, [this, finished] { finishStop(finished); }, Qt::QueuedConnection);
        },
        keepUntilNs);
}

void CompanionRecorder::finishStop(bool fileReady)
{
    CaptureLog::log(QStringLiteral("%1: stop — file %2")
                        .arg(logTag_, fileReady ? QStringLiteral("ready") : QStringLiteral("MISSING")));
    setIsRecording(false);
    currentPath_.reset();
    emit recordingStopped(fileReady);
    std::vector<std::function<void()>> waiters;
    // Swapped out before the calls: a waiter that starts and stops again fills a fresh list, not
    // the one being walked.
    waiters.swap(stopWaiters_);
    for (const auto& waiter : waiters)
        waiter();
}

void CompanionRecorder::discardRecording(std::function<void()> done)
{
    // Copied now, because finishStop() clears currentPath_ before the waiter below deletes the
    // file.
    const std::optional<QString> path = currentPath_;
    endRecording(
        [path, done = std::move(done)] {
            if (path)
                QFile::remove(*path);
            if (done)
                done();
        },
        std::nullopt);
}

void CompanionRecorder::setIsRecording(bool value)
{
    if (isRecording_ == value)
        return;
    isRecording_ = value;
    emit isRecordingChanged();
}

void CompanionRecorder::setPermissionDenied(bool value)
{
    if (permissionDenied_ == value)
        return;
    permissionDenied_ = value;
    emit permissionDeniedChanged();
}

} // namespace ostrel

#include "moc_CompanionRecorder.cpp"
