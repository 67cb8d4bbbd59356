#pragma once
// Records an external capture device (a capture card, a phone exposed as a
// video device) into a movie in the unsaved folder, with the sound of the
// same device. When the recording stops, the sound is copied into
// "<base> device.m4a" and the metadata file is written (device size for both
// pixel and point sizes, no pointer data, isDeviceRecording true).
//
// Starting: start() clears currentPath first, so a start that fails never
// looks like a running capture; success shows as a new currentPath and
// captureStartDate at once and isRecording true right after; failure as
// lastError. captureStartDate is the time the device was opened, refined to
// the capture time of the first picture (the movie's time zero) once it came.
// A recording that ends by itself (the device vanished or stopped) publishes
// lastError, lets the device go, turns isRecording off and announces
// endedItself. The movie keeps what was written and the next stop()
// finishes it like any other, so that its metadata names the companions the
// capture flow hands over with that stop (the camera and microphone files).
// Stopping: stop() waits for the movie without a time limit, then does the
// file work off the main thread; a stop while one runs does nothing more
// (its callback runs when that one finished); a stop with nothing recording
// returns at once.
//
// Threads: every member, signal and callback belongs to the main thread. The
// running recording (DeviceRecording) lives on its own threads; the file
// work after a stop gets a snapshot of what it needs, so no state is shared
// with it.

#include "capture/DeviceRecording.h"
#include "capture/DeviceSession.h"
#include "model/RecordingMetadata.h"
#include "platform/media/DeviceInfo.h"
#include "platform/media/DeviceWatcher.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel {

class DeviceRecorder : public QObject {
    Q_OBJECT
public:
    struct Backend {
        std::function<media::DeviceList()> listDevices; // external devices, with their audio paired
        std::function<QString()> moviesFolder;          // where movies go
        bool watchDevices = true;                       // refresh when /dev changes
    };
    // V4L2 devices that are not cameras, paired with the audio server's
    // source of the same hardware; movies in RecordingStore::unsavedDirectory().
    static Backend systemBackend();

    explicit DeviceRecorder(Backend backend = systemBackend(), QObject* parent = nullptr);
    ~DeviceRecorder() override;

    bool isRecording() const { return isRecording_; }
    const media::DeviceList& devices() const { return devices_; }
    const std::optional<QString>& selectedDeviceID() const { return selectedDeviceID_; }
    void setSelectedDeviceID(const std::optional<QString>& deviceID);
    std::optional<media::DeviceInfo> selectedDevice() const;
    const std::optional<QString>& lastError() const { return lastError_; }
    const std::optional<QString>& currentPath() const { return currentPath_; }
    const std::optional<QDateTime>& captureStartDate() const { return captureStartDate_; }

    // Set once by the capture flow: called after a stop that keeps the movie.
    std::function<void(const QString& moviePath)> onFinish;
    // Written by the capture flow before it stops; cleared by start().
    std::optional<QString> pendingCameraFile;
    std::optional<double> pendingCameraOffset;
    std::optional<QString> pendingAudioFile;
    std::optional<double> pendingAudioOffset;

    void refreshDevices();
    void start(const QString& deviceID);
    void stop(bool discard, std::function<void()> done = {});

    // The file work of a finished recording, on the calling thread: the
    // sound into "<base> device.m4a", then the metadata file. Returns the
    // metadata written.
    struct Finishing {
        QString moviePath;
        RecordingMetadata meta;
        std::optional<QString> cameraFile;
        std::optional<double> cameraOffset;
        std::optional<QString> audioFile;
        std::optional<double> audioOffset;
    };
    static RecordingMetadata finishFiles(const Finishing& finishing);

signals:
    void isRecordingChanged();
    void devicesChanged();
    void selectedDeviceIDChanged();
    void lastErrorChanged();
    // The running recording ended by itself; reason is its lastError.
    void endedItself(const QString& reason);

private:
    void setError(const QString& message);
    void setRecording(bool recording);
    void onInputEnded(const QString& message);
    void finishRecording(bool discard);
    void finished();

    Backend backend_;
    media::DeviceList devices_;
    std::optional<QString> selectedDeviceID_;
    std::optional<QString> lastError_;
    bool isRecording_ = false;
    std::optional<QString> currentPath_;
    std::optional<QDateTime> captureStartDate_;
    RecordingMetadata meta_;
    std::vector<std::function<void()>> stopWaiters_; // non-empty while a stop runs
    std::unique_ptr<media::DeviceWatcher> watcher_;
    DeviceSession session_;
    std::unique_ptr<DeviceRecording> recording_; // after the session: closes first
};

// The audio server's source that belongs to the same hardware as a video
// device (its sysfs path lies inside the device's), if any.
std::optional<QString> pairedAudioSource(const media::DeviceInfo& device, const media::DeviceList& microphones);

} // namespace ostrel
