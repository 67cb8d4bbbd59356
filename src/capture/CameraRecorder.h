#pragma once
// The capture flow's one camera: lists the cameras, remembers the choice
// under "cameraDeviceID", checks access, runs one camera session while the
// capture bar is up (feeding the floating preview), and during a recording
// lets its CameraWriter write "<base> camera.mov" beside the screen movie,
// noting the date of the first written frame. The camera is asked for its
// largest mode up to 1920 × 1080 at 30 frames a second (CameraModes).
//
// Threads: main thread (see CompanionRecorder). Frames travel from the
// session's reader thread to the serial capture queue "ostrel.camera.capture",
// where all writer work runs.

#include "capture/CameraPreviewPanel.h"
#include "capture/CameraWriter.h"
#include "capture/CompanionRecorder.h"
#include "capture/DeviceSession.h"
#include "capture/SerialQueue.h"
#include "platform/media/DeviceWatcher.h"

#include <memory>

namespace ostrel {

class CameraRecorder : public CompanionRecorder {
    Q_OBJECT
public:
    // The V4L2 cameras, the access check of DevicePermission.
    static Backend systemBackend();

    explicit CameraRecorder(Backend backend = systemBackend(), QObject* parent = nullptr);
    ~CameraRecorder() override;

    bool isSessionRunning() const { return isSessionRunning_; }
    // Stored under "cameraPreview"; true when never set.
    bool showPreview() const;
    void setShowPreview(bool show);
    // The panel, once it was first shown (tests).
    CameraPreviewPanel* previewPanel() const { return previewPanel_.get(); }
    // Set by the capture flow: runs on the hidden panel each time just
    // before it shows (what it tells the window manager, such as being on
    // every workspace as the capture bar is).
    std::function<void(QWidget* panel)> beforePreviewShows;

    void arm() override;
    void disarm() override;

signals:
    void isSessionRunningChanged();
    void showPreviewChanged();

protected:
    void postPendingPath(const QString& path) override;
    void postEndRecording(std::function<void(bool finished)> completion,
                          std::optional<std::int64_t> keepUntilNs) override;
    void logStartWithoutDevice() override;

private:
    void updatePreviewPanel();
    void setSessionRunning(bool running);

    bool isSessionRunning_ = false;
    std::optional<QString> armedDeviceID_;
    std::unique_ptr<CameraPreviewPanel> previewPanel_;
    std::unique_ptr<media::DeviceWatcher> watcher_;
    CameraWriter writer_;                                            // capture queue only
    SerialQueue captureQueue_{QStringLiteral("ostrel.camera.capture")}; // after the writer
    DeviceSession session_;                                          // after the queue: stops first
};

} // namespace ostrel
