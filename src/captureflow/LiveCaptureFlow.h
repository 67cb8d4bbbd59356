#pragma once
// The capture flow as the application runs it: the capture engines, the
// selection overlay, the capture bar in its floating panel, the X11 stop key
// and Escape watch, all put together around one CaptureFlowController.
// Created once and kept for the life of the process. Main thread only.

#include "capture/CompanionRecorder.h"
#include "capture/DeviceRecorder.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace ostrel {

class CameraRecorder;
class CaptureBar;
class CaptureFlowController;
class CaptureSelectionController;
class CompanionPortAdapter;
class DeviceMoviePort;
class FloatingPanel;
class MicrophoneRecorder;
class ScreenMoviePort;
class ScreenRecorder;
class StatusIndicatorPort;
class X11EscapeWatch;
class X11FullScreenGuard;
class X11StopKey;

class LiveCaptureFlow : public QObject {
    Q_OBJECT
public:
    // status may be null (no tray); it must outlive this object. cameras and
    // devices: where the cameras and the external devices come from, the
    // system's V4L2 devices unless given (tests give test pictures' sources).
    explicit LiveCaptureFlow(StatusIndicatorPort* status, QObject* parent = nullptr,
                             std::optional<CompanionRecorder::Backend> cameras = std::nullopt,
                             std::optional<DeviceRecorder::Backend> devices = std::nullopt);
    ~LiveCaptureFlow() override;

    CaptureFlowController& controller() const { return *controller_; }
    CaptureSelectionController& selection() const { return *selection_; }
    CaptureBar& bar() const { return *bar_; }
    FloatingPanel& panel() const { return *panel_; }
    ScreenRecorder& screenRecorder() const { return *screen_; }
    CameraRecorder& camera() const { return *camera_; }
    MicrophoneRecorder& microphone() const { return *microphone_; }
    DeviceRecorder& deviceRecorder() const { return *device_; }
    X11StopKey& stopKey() const { return *stopKey_; }
    X11FullScreenGuard& fullScreenGuard() const { return *fullScreenGuard_; }

    // Quits through requestQuit and, once it agrees, starts the application
    // again half a second later; nothing happens when the user stays.
    void relaunch();
    // Set by the application: the quit guard's way out; true when quitting.
    std::function<bool()> requestQuit;
    // Set by the application: the capture bar's "Open Settings" for a need
    // ("screen", "camera", "microphone").
    std::function<void(const QString& pane)> openSettings;

private:
    std::unique_ptr<ScreenRecorder> screen_;
    std::unique_ptr<CameraRecorder> camera_;
    std::unique_ptr<MicrophoneRecorder> microphone_;
    std::unique_ptr<DeviceRecorder> device_;
    std::unique_ptr<ScreenMoviePort> screenPort_;
    std::unique_ptr<DeviceMoviePort> devicePort_;
    std::unique_ptr<CompanionPortAdapter> cameraPort_;
    std::unique_ptr<CompanionPortAdapter> microphonePort_;
    std::unique_ptr<CaptureSelectionController> selection_;
    std::unique_ptr<X11StopKey> stopKey_;
    std::unique_ptr<X11EscapeWatch> escapeWatch_;
    std::unique_ptr<CaptureFlowController> controller_;
    CaptureBar* bar_ = nullptr;
    std::unique_ptr<FloatingPanel> panel_;
    // The bar over another program's focused full-screen window.
    std::unique_ptr<X11FullScreenGuard> fullScreenGuard_;
};

} // namespace ostrel
