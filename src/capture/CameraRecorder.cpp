/*
 * Records the chosen camera into a companion file and shows its live picture. arm() starts the
 * session and disarm() stops it; in between, its video frames go to the capture queue, where the
 * writer takes them. Paths and ends are posted to the same queue, so they keep their place among
 * the frames. The preview panel reads from the same session and is updated when arming, disarming
 * or the user's choice calls for it.
 */
#include "capture/CameraRecorder.h"

#include "capture/CaptureLog.h"
#include "platform/desktop/AppSettings.h"
#include "platform/media/DeviceScanner.h"

namespace ostrel {
namespace {

// Frames waiting for the writer beyond this are dropped (the encoder is
// far behind); about four seconds at 30 frames a second.
constexpr std::size_t kMaxQueuedFrames = 120;

const QString kPreviewKey = QStringLiteral("cameraPreview");

} // namespace

CompanionRecorder::Backend CameraRecorder::systemBackend()
{
    Backend backend;
    backend.listDevices = [] {
        media::DeviceList cameras;
        for (const media::DeviceInfo& device : media::DeviceScanner::scan()) {
            if (device.kind == media::DeviceKind::Camera)
                cameras.push_back(device);
        }
        return cameras;
    };
    backend.permission = &DevicePermission::status;
    backend.watchDevices = true;
    return backend;
}

CameraRecorder::CameraRecorder(Backend backend, QObject* parent)
    : CompanionRecorder(std::move(backend), QStringLiteral("cameraDeviceID"), QStringLiteral("camera"), parent)
    , session_(media::DeviceInput::Options{AV_PIX_FMT_BGRA, false, true})
{
    session_.setFrameHandler([this](const media::DeviceFrame& frame) {
        // With 120 frames waiting one more is still taken; at 121 new ones are dropped, which
        // bounds the memory held while the writer lags.
        if (!frame.isVideo || captureQueue_.pending() > kMaxQueuedFrames)
            return;
        CameraSample sample{frame.frame, frame.captureNs};
        captureQueue_.post([this, sample] { writer_.captureOutput(sample); });
    });
    writer_.onFirstFrame = [this](const QDateTime& date) { firstWritten(date); };
    connect(&session_, &DeviceSession::inputEnded, this, &CameraRecorder::deviceFailed);
    if (watchesDevices()) {
        watcher_ = std::make_unique<media::DeviceWatcher>();
        connect(watcher_.get(), &media::DeviceWatcher::devicesChanged, this, &CameraRecorder::refreshDevices);
    }
}

CameraRecorder::~CameraRecorder()
{
    // The session stops before the queue is drained: the other way round, a frame could still be
    // posted after the drain, and the queued calls use this object.
    session_.stop();
    captureQueue_.drain();
}

bool CameraRecorder::showPreview() const
{
    const QVariant stored = AppSettings::value(kPreviewKey);
    // A stored bool counts as it is. A value of another type is off only if it reads "false", so
    // the text "0" still means on; with nothing stored the preview is shown.
    return stored.typeId() == QMetaType::Bool ? stored.toBool() : (stored.isValid() ? stored.toString() != "false" : true);
}

void CameraRecorder::setShowPreview(bool show)
{
    AppSettings::setValue(kPreviewKey, show);
    emit showPreviewChanged();
    updatePreviewPanel();
}

void CameraRecorder::arm()
{
    const std::optional<media::DeviceInfo> device = selectedDevice();
    if (!device)
        return;
    // Arming again with the same camera leaves a running session alone; another uniqueID starts it
    // anew.
    if (!session_.isRunning() || armedDeviceID_ != device->uniqueID) {
        armedDeviceID_ = device->uniqueID;
        session_.start(*device); // opens on the session's own thread
    }
    setSessionRunning(true);
    updatePreviewPanel();
}

void CameraRecorder::disarm()
{
    if (session_.isRunning() || isSessionRunning_) {
        session_.stop();
        armedDeviceID_.reset();
        setSessionRunning(false);
    }
    updatePreviewPanel();
}

void CameraRecorder::setSessionRunning(bool running)
{
    if (isSessionRunning_ == running)
        return;
    isSessionRunning_ = running;
    emit isSessionRunningChanged();
}

void CameraRecorder::updatePreviewPanel()
{
    if (isSessionRunning_ && selectedDevice() && showPreview()) {
        if (!previewPanel_)
            previewPanel_ = std::make_unique<CameraPreviewPanel>(&session_);
        // Called only when the panel goes from hidden to visible, and before it shows.
        if (!previewPanel_->isVisible() && beforePreviewShows)
            beforePreviewShows(previewPanel_.get());
        previewPanel_->show();
    } else if (previewPanel_) {
        // Hidden, not destroyed, so a panel the user dragged keeps its position.
        previewPanel_->hide();
    }
}

void CameraRecorder::postPendingPath(const QString& path)
{
    captureQueue_.post([this, path] { writer_.setPendingPath(path); });
}

// A camera holds nothing back: its file ends with the last frame it gave.
void CameraRecorder::postEndRecording(std::function<void(bool finished)> completion, std::optional<std::int64_t>)
{
    // Queued behind the frames already waiting, so these are handed to the writer before its file
    // ends.
    captureQueue_.post([this, completion = std::move(completion)] { writer_.endRecordingSync(completion); });
}

void CameraRecorder::logStartWithoutDevice()
{
    CaptureLog::log(QStringLiteral("camera: start aborted — no device"));
}

} // namespace ostrel

#include "moc_CameraRecorder.cpp"
