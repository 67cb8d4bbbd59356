#pragma once
// The four things a recording may need, as the probes find them now:
// screen recording (required), camera, microphone and the keys pressed.
// "Grant" probes again; "Open Settings" explains what to fix on this
// system. A new model has already probed once. Main thread only.

#include "app/PermissionProbes.h"

#include <QObject>
#include <QString>

#include <memory>

namespace ostrel {

class PermissionsModel : public QObject {
    Q_OBJECT
public:
    enum class Status { Granted, NotDetermined, Denied };
    enum class Kind { Screen, Camera, Microphone, Accessibility };

    // probes none: the installed probes.
    explicit PermissionsModel(std::shared_ptr<PermissionProbes> probes = {}, QObject* parent = nullptr);

    Status screen() const { return screen_; }
    Status camera() const { return camera_; }
    Status microphone() const { return microphone_; }
    Status accessibility() const { return accessibility_; }
    Status status(Kind kind) const;

    void refresh();
    void requestScreenRecording();
    void requestCamera();
    void requestMicrophone();
    void requestAccessibility();
    void request(Kind kind);

    // What to do on this system to make a permission work ("Open Settings").
    static QString settingsAdvice(Kind kind);

    static inline const QString screenAskedKey = QStringLiteral("screenRecordingAsked");

signals:
    // After every refresh, also when nothing changed.
    void changed();

private:
    std::shared_ptr<PermissionProbes> probes_;
    Status screen_ = Status::NotDetermined;
    Status camera_ = Status::NotDetermined;
    Status microphone_ = Status::NotDetermined;
    Status accessibility_ = Status::NotDetermined;
};

} // namespace ostrel
