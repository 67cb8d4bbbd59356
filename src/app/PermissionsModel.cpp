/*
 * Turns what the probes find into four statuses and announces them with changed(). A refresh
 * either probes on the spot or goes to a pool thread, whose result is posted back so that apply()
 * runs on the model's own thread. Requests made during a background probe are folded into one more
 * probe after it. While watching is on, a change in the device folder or at the audio server asks
 * for a refresh as well.
 */
#include "app/PermissionsModel.h"

#include "platform/desktop/AppSettings.h"
#include "platform/pulse/PulseConnection.h"

#include <QCoreApplication>
#include <QFileSystemWatcher>
#include <QPointer>

#include <utility>

namespace ostrel {

PermissionsModel::PermissionsModel(std::shared_ptr<PermissionProbes> probes, QObject* parent, Probing probing)
    : QObject(parent)
    , probes_(probes ? std::move(probes) : PermissionProbes::installed())
    , probing_(probing)
{
    // With a single thread, probes and the connection for audio events run one after another and
    // never overlap.
    pool_.setMaxThreadCount(1);
    // The statuses are ready when the constructor returns. A background model keeps NotDetermined
    // until someone calls refresh().
    if (probing_ == Probing::OnCallingThread)
        refresh();
}

PermissionsModel::~PermissionsModel()
{
    watchChanges(false);
}

PermissionsModel::Status PermissionsModel::status(Kind kind) const
{
    switch (kind) {
    case Kind::Screen:
        return screen_;
    case Kind::Camera:
        return camera_;
    case Kind::Microphone:
        return microphone_;
    case Kind::Accessibility:
        return accessibility_;
    }
    return Status::NotDetermined;
}

PermissionsModel::Found PermissionsModel::probe(PermissionProbes& probes)
{
    // This may run on the pool thread, so it is static and touches no member of the model. The
    // braces are evaluated left to right, in the order of Found's fields.
    return {probes.screenCapture(), probes.camera(), probes.audioServer(), probes.rawInput()};
}

void PermissionsModel::refresh()
{
    if (probing_ == Probing::OnCallingThread)
        apply(probe(*probes_), ++started_);
    else
        probeInBackground();
}

// Probes open X connections, the audio server and every video device: on
// the model's own thread, never the main one.
void PermissionsModel::probeInBackground()
{
    // Three requests during probe 7 set the flag three times but lead to one probe, number 8,
    // which starts after the last of them.
    if (running_) {
        probeAgain_ = true;
        return;
    }
    running_ = true;
    // The number is taken here, before the thread starts, so started_ is touched by the model's
    // thread alone.
    pool_.start([this, probes = probes_, number = ++started_] {
        const Found found = probe(*probes);
        QMetaObject::invokeMethod(
            this,
            [this, found, number] {
                // Must be cleared before the call below, or probeInBackground() would take the
                // finished probe for a running one and merely set the flag again.
                running_ = false;
                apply(found, number);
                if (std::exchange(probeAgain_, false))
                    probeInBackground();
            },
            Qt::QueuedConnection);
    });
}

void PermissionsModel::watchChanges(bool on)
{
    if (on == watching_)
        return;
    watching_ = on;
    if (!on) {
        delete devices_;
        devices_ = nullptr;
        if (audioEvents_)
            audioEvents_->setChangeHandler(nullptr);
        audioEvents_.reset();
        return;
    }
    devices_ = new QFileSystemWatcher({probes_->deviceFolder()}, this);
    connect(devices_, &QFileSystemWatcher::directoryChanged, this, &PermissionsModel::refresh);
    watchAudioServer();
}

// The connection that reports the audio server's changes is made on the
// probing thread too: connecting can take a while when no server answers.
void PermissionsModel::watchAudioServer()
{
    pool_.start([this] {
        QString error;
        std::shared_ptr<PulseConnection> connection = PulseConnection::open(QStringLiteral("Ostrel"), &error);
        QMetaObject::invokeMethod(
            this,
            [this, connection] {
                // Watching may have been switched off while the connection was being made; the
                // connection is then dropped here. It is null when the server could not be
                // reached.
                if (!watching_ || !connection)
                    return;
                audioEvents_ = connection;
                // The handler can outlive the model by a posted call, so the model is looked up
                // again there, on the thread of the application object, and not on the audio
                // server's thread.
                QPointer<PermissionsModel> self(this);
                audioEvents_->setChangeHandler([self] {
                    // On the audio server's thread: hand over and return.
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [self] {
                            if (self)
                                self->refresh();
                        },
                        Qt::QueuedConnection);
                });
            },
            Qt::QueuedConnection);
    });
}

void PermissionsModel::apply(const Found& found, int number)
{
    shown_ = number;
    // A failed screen probe has two readings: NotDetermined until Grant was pressed once, Denied
    // from then on. The others depend on the probe alone: a missing camera stays NotDetermined, a
    // silent audio server is Denied at once.
    if (found.screen)
        screen_ = Status::Granted;
    else
        screen_ = AppSettings::boolValue(screenAskedKey) ? Status::Denied : Status::NotDetermined;
    switch (found.camera) {
    case PermissionProbes::Device::Opens:
        camera_ = Status::Granted;
        break;
    case PermissionProbes::Device::Refused:
        camera_ = Status::Denied;
        break;
    case PermissionProbes::Device::Missing:
        camera_ = Status::NotDetermined;
        break;
    }
    microphone_ = found.audio ? Status::Granted : Status::Denied;
    accessibility_ = found.input ? Status::Granted : Status::NotDetermined;
    emit changed();
}

void PermissionsModel::requestScreenRecording()
{
    // Stored before the refresh because apply() reads it: if the probe fails again, the row
    // changes from Grant to Open Settings.
    AppSettings::setValue(screenAskedKey, true);
    refresh();
}

void PermissionsModel::requestCamera() { refresh(); }
void PermissionsModel::requestMicrophone() { refresh(); }
void PermissionsModel::requestAccessibility() { refresh(); }

void PermissionsModel::request(Kind kind)
{
    switch (kind) {
    case Kind::Screen:
        requestScreenRecording();
        break;
    case Kind::Camera:
        requestCamera();
        break;
    case Kind::Microphone:
        requestMicrophone();
        break;
    case Kind::Accessibility:
        requestAccessibility();
        break;
    }
}

QString PermissionsModel::settingsAdvice(Kind kind)
{
    switch (kind) {
    case Kind::Screen:
        return QStringLiteral("Ostrel records the screen of an X11 session. Log in to an X11 session (not "
                              "Wayland) whose X server offers the MIT-SHM and Composite extensions, then "
                              "restart Ostrel.");
    case Kind::Camera:
        return QStringLiteral("Your camera is there but Ostrel may not open it. Add your user to the "
                              "\u201Cvideo\u201D group (sudo usermod -aG video $USER), then log out and back in.");
    case Kind::Microphone:
        return QStringLiteral("Ostrel could not reach the audio server. Start PulseAudio or PipeWire "
                              "(with pipewire-pulse) in your session, then try again.");
    case Kind::Accessibility:
        return QStringLiteral("Showing the keys you press needs the X server's XInput 2 extension.");
    }
    return {};
}

} // namespace ostrel

#include "moc_PermissionsModel.cpp"
