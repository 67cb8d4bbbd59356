#include "capture/MicrophoneRecorder.h"

#include <QTimer>

namespace ostrel {
namespace {

// About four seconds of 20 ms chunks.
constexpr std::size_t kMaxQueuedChunks = 200;

// A stop waiting for the source's last sound gives up once the source has
// delivered nothing for this long (a source sends its blocks at least every
// two seconds while it runs).
constexpr int kStallCheckMs = 250;
constexpr std::int64_t kStallLimitNs = 3'000'000'000;

} // namespace

media::DeviceList listMicrophones(QString* error)
{
    media::DeviceList microphones;
    const std::shared_ptr<PulseConnection> connection = PulseConnection::open(audioClientName(), error);
    if (!connection)
        return microphones;
    for (const PulseSourceInfo& source : connection->sources()) {
        if (source.isMonitor)
            continue;
        media::DeviceInfo device;
        device.uniqueID = source.name;
        device.name = source.description;
        device.kind = media::DeviceKind::Microphone;
        device.inputFormat = QStringLiteral("pulse");
        device.url = source.name;
        device.hardwarePath = source.sysfsPath;
        microphones.push_back(device);
    }
    return microphones;
}

CompanionRecorder::Backend MicrophoneRecorder::systemBackend()
{
    Backend backend;
    backend.listDevices = [] { return listMicrophones(nullptr); };
    backend.permission = [](const media::DeviceInfo&) { return PermissionStatus::Authorized; };
    return backend;
}

MicrophoneRecorder::MicrophoneRecorder(Backend backend, QObject* parent)
    : CompanionRecorder(std::move(backend), QStringLiteral("audioDeviceID"), QStringLiteral("audio"), parent)
{
    writer_.onFirstSample = [this](const QDateTime& date) { firstWritten(date); };
    // On the capture queue: the file cannot be made or written (a full disk).
    writer_.onFailure = [this](const QString& message) {
        QMetaObject::invokeMethod(this, [this, message] {
            setLastError(message);
            writerError_ = message;
        }, Qt::QueuedConnection);
    };
    watchDevices();
}

MicrophoneRecorder::~MicrophoneRecorder()
{
    if (connection_)
        connection_->setChangeHandler({});
    source_.reset();
    captureQueue_.drain();
}

void MicrophoneRecorder::watchDevices()
{
    QString error;
    connection_ = PulseConnection::open(audioClientName(), &error);
    if (!connection_) {
        setLastError(error);
        return;
    }
    // Runs on the audio connection's thread: hand the refresh to ours.
    connection_->setChangeHandler([this] {
        QMetaObject::invokeMethod(this, [this] { serverChanged(); }, Qt::QueuedConnection);
    });
}

// The server's sources changed, or the server is back after a restart: the
// list follows it, and an armed microphone whose stream the restart broke
// opens again once it is listed, so the next recording has it. The choice
// stays meanwhile: a restarted server lists its sources one by one as they
// come up (capture mode forgets one that is really gone when it begins, as
// refreshDevices() does). A recording under way keeps what it has (its
// sound stopped with the server, and sound that came back later would be
// written as if it followed on at once); one that has had no sample yet
// takes the microphone from now on, its start date saying when.
void MicrophoneRecorder::serverChanged()
{
    if (isRecording())
        return;
    relistDevices();
    if (isSessionRunning_ && (!source_ || sourceFailed_) && selectedDevice())
        arm();
}

// The connection follows the server by itself once it was made; one that
// could not be made at all (no server when the recorder was created) is
// tried again here.
bool MicrophoneRecorder::ensureConnection(QString* error)
{
    if (connection_)
        return true;
    watchDevices();
    if (!connection_ && error)
        *error = lastError_;
    return connection_ != nullptr;
}

void MicrophoneRecorder::arm()
{
    const std::optional<media::DeviceInfo> device = selectedDevice();
    if (!device)
        return;
    source_.reset();
    sourceFailed_ = false;
    isSessionRunning_ = true;
    QString error;
    if (!ensureConnection(&error)) {
        setLastError(error);
        return;
    }
    auto onChunk = [this](media::AudioChunk chunk) {
        if (captureQueue_.pending() > kMaxQueuedChunks)
            return;
        captureQueue_.post([this, chunk = std::move(chunk)] { writer_.captureOutput(chunk); });
    };
    auto onFailure = [this](const QString& message) {
        QMetaObject::invokeMethod(this, [this, message] {
            sourceFailed_ = true;
            setLastError(message);
            deviceFailed(message);
            // A stop waiting for the source's last sound waits no more.
            if (const std::uint64_t ticket = ending_)
                captureQueue_.post([this, ticket] { writer_.endNow(ticket); });
        }, Qt::QueuedConnection);
    };
    source_ = AudioSource::open(connection_, device->url, onChunk, onFailure, &error);
    setLastError(source_ ? QString() : error);
}

void MicrophoneRecorder::disarm()
{
    if (!source_ && !isSessionRunning_)
        return;
    source_.reset();
    sourceFailed_ = false;
    isSessionRunning_ = false;
}

void MicrophoneRecorder::setLastError(const QString& message)
{
    if (lastError_ == message)
        return;
    lastError_ = message;
    emit lastErrorChanged();
}

void MicrophoneRecorder::postPendingPath(const QString& path)
{
    // The last recording's file trouble is not this one's.
    if (!writerError_.isEmpty() && lastError_ == writerError_)
        setLastError({});
    writerError_.clear();
    captureQueue_.post([this, path] { writer_.setPendingPath(path); });
}

// A source may hold back seconds of sound (one that delivers in large
// blocks): the stop waits for it up to the movie's end, for as long as the
// source keeps delivering; a source that is gone or broken holds nothing.
void MicrophoneRecorder::postEndRecording(std::function<void(bool finished)> completion,
                                          std::optional<std::int64_t> keepUntilNs)
{
    if (!source_ || sourceFailed_)
        keepUntilNs.reset();
    const std::uint64_t ticket = ++endingTicket_;
    captureQueue_.post([this, completion = std::move(completion), keepUntilNs, ticket] {
        writer_.endRecording(keepUntilNs, completion, ticket);
    });
    if (!keepUntilNs)
        return;
    ending_ = ticket;
    auto* watch = new QTimer(this);
    watch->setInterval(kStallCheckMs);
    connect(watch, &QTimer::timeout, this, [this, watch, ticket] {
        if (ending_ != ticket) {
            watch->deleteLater();
            return;
        }
        captureQueue_.post([this, ticket] { writer_.endIfStalled(ticket, kStallLimitNs); });
    });
    connect(this, &CompanionRecorder::recordingStopped, watch, [this, watch] {
        ending_ = 0;
        watch->deleteLater();
    });
    watch->start();
}

} // namespace ostrel

#include "moc_MicrophoneRecorder.cpp"
