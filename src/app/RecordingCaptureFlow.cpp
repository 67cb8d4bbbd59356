/*
 * Connects a live capture flow to the rest of the application. The constructor installs callbacks
 * that pass finished movies and requests on to hooks, most of which may be unset, and turns the
 * controller's frequent change signals into single reports of capturing beginning or ending. The
 * other public methods mostly forward to the controller. A message about a recording that stopped
 * by itself runs alongside: it opens without a parent and is attached to a visible editor or
 * launcher window once a movie is handed over or capturing ends.
 */
#include "app/RecordingCaptureFlow.h"

#include "app/AppServices.h"
#include "app/EditorWindowController.h"
#include "app/LauncherWindowController.h"
#include "app/PermissionsList.h"
#include "app/PermissionsWindow.h"
#include "captureflow/CaptureFlowController.h"
#include "captureflow/FloatingPanel.h"
#include "captureflow/LiveCaptureFlow.h"
#include "storage/RecordingStore.h"
#include "uikit/QuestionBox.h"

#include <QEventLoop>

namespace ostrel {

// Passes the recording's status on to whatever the shell connected.
class RecordingCaptureFlow::TrayStatus : public StatusIndicatorPort {
public:
    explicit TrayStatus(RecordingCaptureFlow& flow)
        : flow_(flow)
    {
    }
    void show(std::function<void()>) override { tell(true, QStringLiteral("0:00")); }
    void setElapsed(const QString& text) override { tell(true, text); }
    void hide() override { tell(false, QString()); }

private:
    void tell(bool recording, const QString& elapsed)
    {
        // Read on each call, so a hook connected after construction still gets the status.
        if (flow_.statusChanged)
            flow_.statusChanged(recording, elapsed);
    }
    RecordingCaptureFlow& flow_;
};

RecordingCaptureFlow::RecordingCaptureFlow()
    : status_(std::make_unique<TrayStatus>(*this))
    , live_(std::make_unique<LiveCaptureFlow>(status_.get()))
{
    CaptureFlowController& controller = live_->controller();
    controller.openEditor = [this](const QString& moviePath) {
        if (AppServices* services = AppServices::shared())
            services->store().refresh();
        // After stopRecordingForExit() the store is still refreshed but the movie is not opened.
        // The message is dealt with last, so that an editor window shown by the hook can take it
        // over.
        if (openEditor && handOver_)
            openEditor(Recording{moviePath, std::nullopt});
        keepProblemInView();
    };
    controller.hideEditor = [this] {
        if (hideEditor)
            hideEditor();
    };
    // The first recording shows the permissions once; Continue goes on.
    controller.primePermissions = [](std::function<void()> continueBegin) {
        // True means the window was shown and now holds the continuation; on false the
        // continuation is dropped uncalled.
        if (!PermissionsWindow::shouldPrime())
            return false;
        PermissionsWindow::show(std::move(continueBegin));
        return true;
    };
    controller.showEditorIfAvailable = [this] { return showEditorIfAvailable ? showEditorIfAvailable() : false; };
    live_->requestQuit = [this] { return requestQuit && requestQuit(); };
    live_->openSettings = [](const QString& pane) {
        // Any name other than these two, an empty one included, leads to the screen permission.
        const PermissionsModel::Kind kind = pane == QLatin1String("camera") ? PermissionsModel::Kind::Camera
            : pane == QLatin1String("microphone")                          ? PermissionsModel::Kind::Microphone
                                                                           : PermissionsModel::Kind::Screen;
        PermissionsList::openSettings(kind, nullptr);
    };
    QObject::connect(&controller, &CaptureFlowController::changed, [this] {
        const CaptureFlowController& now = live_->controller();
        // Starting, recording and stopping count as one span, so a step from one to the next is
        // not reported.
        const bool capturing = now.isStarting() || now.isRecording() || now.isStopping();
        if (capturing == capturing_)
            return;
        // Stored before the hook runs, so that a change signalled from within the hook finds the
        // new state and returns.
        capturing_ = capturing;
        if (capturingChanged)
            capturingChanged(capturing);
        if (!capturing)
            keepProblemInView();
    });
    QObject::connect(&controller, &CaptureFlowController::recordingProblem,
                     [this](const QString& text) { tellProblem(text); });
}

// Told the moment the recording stops, without waiting for an answer: the
// stop and the hand-off to the editor go on behind the message.
void RecordingCaptureFlow::tellProblem(const QString& text)
{
    // A newer problem replaces the message still open, so at most one is on screen.
    if (problemBox_)
        problemBox_->close();
    auto* box = new QuestionBox(nullptr, QStringLiteral("The recording stopped"),
                                text + QStringLiteral("\n\nEverything recorded until then is kept and opens in the editor."),
                                QStringLiteral("Recording stopped"));
    box->addAnswer(QStringLiteral("OK"), QuestionBox::Answer::Default);
    box->setModal(false);
    // The box starts without a parent to delete it, so it deletes itself once answered or closed;
    // problemBox_ is a QPointer and then reads null.
    QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
    problemBox_ = box;
    box->show();
    box->raise();
}

// The editor that opened with what was kept, or the window that came back,
// comes up over the message: the message becomes that window's own, which
// a window manager keeps in front of it until the user has answered.
void RecordingCaptureFlow::keepProblemInView()
{
    if (!problemBox_ || !problemBox_->isVisible())
        return;
    QWidget* shown = nullptr;
    if (AppServices* services = AppServices::shared()) {
        for (QWidget* window : {services->editorWindow().window(), services->launcher().window()}) {
            // The first visible window wins: with both on screen the message goes to the editor,
            // not the launcher.
            if (!shown && window && window->isVisible())
                shown = window;
        }
    }
    // Skipped when the box already belongs to that window, which saves hiding and showing it
    // again. The flags are passed along because setParent() without them would embed the box in
    // the window.
    if (shown && problemBox_->parentWidget() != shown) {
        // Made another window's own, a shown window hides: it shows again
        // as that window's.
        problemBox_->setParent(shown, problemBox_->windowFlags());
        problemBox_->show();
    }
    problemBox_->raise();
    problemBox_->activateWindow();
}

RecordingCaptureFlow::~RecordingCaptureFlow()
{
    // Ended here, while problemBox_ and the hooks that its callbacks read still exist. Left to the
    // member order, problemBox_ would go first, as it is declared later.
    live_.reset();
}

void RecordingCaptureFlow::begin()
{
    live_->controller().begin();
}

bool RecordingCaptureFlow::isRecording() const
{
    return live_->controller().isRecording();
}

bool RecordingCaptureFlow::isActive() const
{
    const CaptureFlowController& controller = live_->controller();
    // A visible bar counts as active too, even when nothing is being recorded.
    return controller.isRecording() || controller.isStarting() || controller.isStopping() || live_->panel().isVisible();
}

void RecordingCaptureFlow::hideCaptureBar()
{
    // While a recording runs the request is dropped and the bar stays.
    if (!isRecording())
        live_->controller().hideCaptureBar();
}

std::optional<QRect> RecordingCaptureFlow::captureBarArea() const
{
    const FloatingPanel& panel = live_->panel();
    if (!panel.isVisible())
        return std::nullopt;
    return panel.frameGeometry();
}

void RecordingCaptureFlow::discardRecording()
{
    QEventLoop loop;
    // Covers a discard that calls back at once: quit() on a loop not yet running has no effect,
    // and exec() would then never return. The callback holds references to these locals, so this
    // method must not return before it has run.
    bool finished = false;
    live_->controller().discard([&] {
        finished = true;
        loop.quit();
    });
    if (!finished)
        loop.exec();
}

void RecordingCaptureFlow::stopRecording()
{
    live_->controller().stop();
}

void RecordingCaptureFlow::stopRecordingForExit(std::function<void()> stopped)
{
    // The movie stays in the unsaved folder for the next start.
    handOver_ = false;
    // handOver_ is cleared first, so a movie reported during the stop already finds it false;
    // nothing here sets it back.
    live_->controller().stopForExit(std::move(stopped));
}

} // namespace ostrel
