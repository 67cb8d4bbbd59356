#pragma once
// What the camera and the microphone recorder share: the device list, the
// remembered choice (a settings key, removed when the user picks none or
// access is refused; nothing is chosen automatically), the access check, and
// starting, stopping and discarding a companion file whose first written
// frame or sample gives its date.
//
// Threads: the recorder, its state and every call belong to the main thread.
// The subclass's writer lives on its own serial capture queue; the recorder
// reaches it only by posting work there, and results come back by queued
// calls. stopRecording() and discardRecording() finish asynchronously: their
// callback runs on the main thread once the writer reported the outcome.
// A stop asked for while one runs does nothing more: its callback runs when
// the running stop has finished.
// A device that fails while a recording is under way (unplugged, the audio
// server gone) announces endedItself() with the reason; the file keeps what
// was written and is finished by the next stop as usual.

#include "capture/DevicePermission.h"
#include "platform/media/DeviceInfo.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class CompanionRecorder : public QObject {
    Q_OBJECT
public:
    // The platform facilities a recorder uses; tests put doubles here.
    struct Backend {
        std::function<media::DeviceList()> listDevices;
        std::function<PermissionStatus(const media::DeviceInfo&)> permission;
        // Asks the user; the answer (granted) may come later, on the main thread.
        std::function<void(const media::DeviceInfo&, std::function<void(bool granted)>)> requestAccess;
        bool watchDevices = false; // refresh the list when devices come and go
    };

    const media::DeviceList& devices() const { return devices_; }
    const std::optional<QString>& selectedDeviceID() const { return selectedDeviceID_; }
    std::optional<media::DeviceInfo> selectedDevice() const;
    bool isRecording() const { return isRecording_; }
    bool permissionDenied() const { return permissionDenied_; }
    // The file of the recording under way; none when none is.
    const std::optional<QString>& currentPath() const { return currentPath_; }
    // The wall-clock date of the first written frame or sample.
    const std::optional<QDateTime>& recordStartDate() const { return recordStartDate_; }

    void refreshDevices();
    void select(const std::optional<QString>& deviceID);
    virtual void arm() = 0;
    virtual void disarm() = 0;
    void startRecording(const QString& path);
    // untilNs: where the movie ends, on the steady clock (CaptureClock); the
    // file keeps what the device captured up to there, waiting for what the
    // device still holds (a microphone's source may hold seconds of sound).
    // None: up to the moment of this call.
    void stopRecording(std::function<void()> done = {}, std::optional<std::int64_t> untilNs = std::nullopt);
    // Ends at once, without waiting for what the device still holds.
    void discardRecording(std::function<void()> done = {});

signals:
    void devicesChanged();
    void selectedDeviceIDChanged();
    void isRecordingChanged();
    void permissionDeniedChanged();
    void recordingStopped(bool fileReady);
    void endedItself(const QString& reason);

protected:
    CompanionRecorder(Backend backend, QString settingsKey, QString logTag, QObject* parent);

    // On the capture queue: hand the writer its file / end its recording
    // (the completion may run on any thread); keepUntilNs as stopRecording()
    // has it, none to end at once.
    virtual void postPendingPath(const QString& path) = 0;
    virtual void postEndRecording(std::function<void(bool finished)> completion,
                                  std::optional<std::int64_t> keepUntilNs) = 0;
    // A start without a selected device: the camera logs it, the microphone not.
    virtual void logStartWithoutDevice() {}
    bool watchesDevices() const { return backend_.watchDevices; }
    // Reads the device list again without forgetting a choice that is not
    // in it (refreshDevices() forgets it): for changes the devices announce
    // themselves, which may come while a device is still on its way back.
    void relistDevices();
    // Called by the writer's first-frame callback, from any thread.
    void firstWritten(const QDateTime& date);
    // The device failed, on the main thread: told when a recording is under way.
    void deviceFailed(const QString& reason);

private:
    void denyPermission();
    void endRecording(std::function<void()> done, std::optional<std::int64_t> keepUntilNs);
    void finishStop(bool fileReady);
    void setIsRecording(bool value);
    void setPermissionDenied(bool value);
    void setSelectedDeviceID(const std::optional<QString>& deviceID);

    Backend backend_;
    const QString settingsKey_;
    const QString logTag_; // "camera" or "audio"
    media::DeviceList devices_;
    std::optional<QString> selectedDeviceID_;
    bool isRecording_ = false;
    bool permissionDenied_ = false;
    std::optional<QString> currentPath_;
    std::optional<QDateTime> recordStartDate_;
    std::vector<std::function<void()>> stopWaiters_; // non-empty while a stop runs
};

} // namespace ostrel
