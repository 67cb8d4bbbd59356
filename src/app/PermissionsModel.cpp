#include "app/PermissionsModel.h"

#include "platform/desktop/AppSettings.h"

namespace ostrel {

PermissionsModel::PermissionsModel(std::shared_ptr<PermissionProbes> probes, QObject* parent)
    : QObject(parent)
    , probes_(probes ? std::move(probes) : PermissionProbes::installed())
{
    refresh();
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

void PermissionsModel::refresh()
{
    if (probes_->screenCapture())
        screen_ = Status::Granted;
    else
        screen_ = AppSettings::boolValue(screenAskedKey) ? Status::Denied : Status::NotDetermined;
    switch (probes_->camera()) {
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
    microphone_ = probes_->audioServer() ? Status::Granted : Status::Denied;
    accessibility_ = probes_->rawInput() ? Status::Granted : Status::NotDetermined;
    emit changed();
}

void PermissionsModel::requestScreenRecording()
{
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
