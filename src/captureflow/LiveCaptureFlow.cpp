#include "captureflow/LiveCaptureFlow.h"

#include "capture/CameraRecorder.h"
#include "capture/DeviceRecorder.h"
#include "capture/MicrophoneRecorder.h"
#include "capture/ScreenRecorder.h"
#include "captureflow/CaptureBar.h"
#include "captureflow/CaptureFlowController.h"
#include "captureflow/CaptureSelectionController.h"
#include "captureflow/EnginePorts.h"
#include "captureflow/FloatingPanel.h"
#include "captureflow/SelectionView.h"
#include "captureflow/X11DesktopHints.h"
#include "captureflow/X11EscapeWatch.h"
#include "captureflow/X11FullScreenGuard.h"
#include "captureflow/X11StopKey.h"
#include "platform/desktop/AppSettings.h"
#include "platform/desktop/Relaunch.h"
#include "platform/x11/CapturePermissions.h"
#include "uikit/KitClock.h"

#include <QApplication>


namespace ostrel {

namespace {

// Brings the window to be recorded forward and gives it the keyboard. On
// Qt's own connection: the requests that take the keyboard from the
// overlay were queued there first, so the manager reads this one after them.
void raiseWindow(uint32_t windowID)
{
    X11DesktopHints::raise(windowID);
    X11DesktopHints::activate(windowID);
}

} // namespace

LiveCaptureFlow::LiveCaptureFlow(StatusIndicatorPort* status, QObject* parent,
                                 std::optional<CompanionRecorder::Backend> cameras,
                                 std::optional<DeviceRecorder::Backend> devices)
    : QObject(parent)
    , screen_(std::make_unique<ScreenRecorder>())
    , camera_(std::make_unique<CameraRecorder>(cameras ? std::move(*cameras) : CameraRecorder::systemBackend()))
    , microphone_(std::make_unique<MicrophoneRecorder>())
    , device_(std::make_unique<DeviceRecorder>(devices ? std::move(*devices) : DeviceRecorder::systemBackend()))
    , screenPort_(std::make_unique<ScreenMoviePort>(*screen_))
    , devicePort_(std::make_unique<DeviceMoviePort>(*device_))
    , cameraPort_(std::make_unique<CompanionPortAdapter>(*camera_, true))
    , microphonePort_(std::make_unique<CompanionPortAdapter>(*microphone_, false))
    , selection_(std::make_unique<CaptureSelectionController>())
    , stopKey_(std::make_unique<X11StopKey>())
    , escapeWatch_(std::make_unique<X11EscapeWatch>())
{
    // The camera's preview follows the user to every workspace, as the bar does.
    camera_->beforePreviewShows = [](QWidget* panel) { X11DesktopHints::stickBeforeShow(panel); };
    CaptureFlowController::Parts parts;
    parts.screen = screenPort_.get();
    parts.device = devicePort_.get();
    parts.camera = cameraPort_.get();
    parts.microphone = microphonePort_.get();
    parts.selection = selection_.get();
    parts.stopKey = stopKey_.get();
    parts.escapeWatch = escapeWatch_.get();
    parts.status = status;
    parts.clock = &KitClock::system();
    parts.now = [] { return QDateTime::currentDateTimeUtc(); };
    parts.screenCaptureAllowed = [] { return x11::CapturePermissions::screenCaptureAllowed(); };
    parts.countdownSeconds = [] { return AppSettings::value(QStringLiteral("recordingCountdown")).toInt(); };
    parts.setCountdownSeconds = [](int seconds) { AppSettings::setValue(QStringLiteral("recordingCountdown"), seconds); };
    parts.raiseWindow = raiseWindow;
    parts.frontProgram = &X11DesktopHints::otherProgramWindow;
    parts.activateProgram = &X11DesktopHints::returnFocus;
    ScreenRecorder* screen = screen_.get();
    parts.refreshDisplays = [screen] { screen->refreshDisplays(); };
    // The microphone's source may hold seconds of sound back: when it stops,
    // the screen's picture ends there and the microphone waits for its sound
    // up to that instant, so that both end together.
    microphonePort_->movieEnd = [screen]() -> std::optional<std::int64_t> {
        return screen->isRecording() ? screen->endPicture() : std::nullopt;
    };
    controller_ = std::make_unique<CaptureFlowController>(parts);

    CaptureBar::Sources sources;
    sources.screen = screen_.get();
    sources.camera = camera_.get();
    sources.microphone = microphone_.get();
    sources.device = device_.get();
    sources.openSettings = [this](const QString& pane) {
        if (openSettings)
            openSettings(pane);
    };
    sources.relaunch = [this] { relaunch(); };
    bar_ = new CaptureBar(*controller_, sources);
    panel_ = std::make_unique<FloatingPanel>(bar_);
    FloatingPanel* panel = panel_.get();
    CaptureBar* bar = bar_;
    panel_->shape = [bar] { return bar->visibleShape(); };
    connect(bar_, &CaptureBar::contentSizeChanged, panel, [panel] { panel->fitContent(); });
    controller_->setCaptureBar(panel_.get());
    CaptureSelectionController* selection = selection_.get();
    selection_->onOverlaysRaised = [panel, selection] {
        for (SelectionView* view : selection->views()) {
            if (view->geometry().contains(panel->geometry().center())) {
                X11DesktopHints::keepAbove(panel, view);
                return;
            }
        }
        X11DesktopHints::raiseNow(panel);
    };
    selection_->onTabOut = [panel, bar](bool forward) {
        panel->show(true);
        bar->focusFirstControl(forward);
    };
    fullScreenGuard_ = std::make_unique<X11FullScreenGuard>(panel);
    // The program the user was in last before a recording starts gets the
    // focus back, also when it was clicked while the bar was up.
    CaptureFlowController* controller = controller_.get();
    fullScreenGuard_->activeWindowChanged = [controller](uint32_t active) {
        // The window named when the change came: by the time it is read
        // again the user may have clicked the bar.
        if (X11DesktopHints::isOtherProgramWindow(active))
            controller->programActivated(active);
    };
}

LiveCaptureFlow::~LiveCaptureFlow()
{
    controller_->setCaptureBar(nullptr);
    panel_.reset();
    controller_.reset();
}

void LiveCaptureFlow::relaunch()
{
    // Unsaved editors are asked about first, as on every way out.
    if (!requestQuit || !requestQuit())
        return;
    // The new process starts once this one has gone, so it becomes the
    // only instance rather than handing over to this one.
    Relaunch::afterExit(QApplication::applicationFilePath(), QCoreApplication::applicationPid());
}

} // namespace ostrel

#include "moc_LiveCaptureFlow.cpp"
