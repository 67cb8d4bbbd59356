#pragma once
// The four things a recording may need, as the probes find them now:
// screen recording (required), camera, microphone and the keys pressed.
// "Grant" probes again; "Open Settings" explains what to fix on this
// system. A model that probes on the calling thread has probed once when it
// is made; one that probes in the background (a window's) probes when asked
// and while it watches: when a device node comes or goes in the probes'
// device folder (inotify) or the audio server reports a change. Main thread
// only; results arrive there.

#include "app/PermissionProbes.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <memory>

class QFileSystemWatcher;

namespace ostrel {

class PulseConnection;

class PermissionsModel : public QObject {
    Q_OBJECT
public:
    enum class Status { Granted, NotDetermined, Denied };
    enum class Kind { Screen, Camera, Microphone, Accessibility };
    enum class Probing { OnCallingThread, InBackground };

    // probes none: the installed probes.
    explicit PermissionsModel(std::shared_ptr<PermissionProbes> probes = {}, QObject* parent = nullptr,
                              Probing probing = Probing::OnCallingThread);
    ~PermissionsModel() override;

    Status screen() const { return screen_; }
    Status camera() const { return camera_; }
    Status microphone() const { return microphone_; }
    Status accessibility() const { return accessibility_; }
    Status status(Kind kind) const;

    // Probes again; in the background a request made while one runs is
    // taken up once it has finished.
    void refresh();
    // Probes again on every change of the devices or the audio server while on.
    void watchChanges(bool on);
    // Probes are numbered as they start; the statuses are those of the
    // probe shown (0 before the first), so a result can be told to come
    // from a probe started after some moment.
    int probesStarted() const { return started_; }
    int probeShown() const { return shown_; }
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
    struct Found {
        bool screen = false;
        PermissionProbes::Device camera = PermissionProbes::Device::Missing;
        bool audio = false;
        bool input = false;
    };
    static Found probe(PermissionProbes& probes);
    void apply(const Found& found, int number);
    void probeInBackground();
    void watchAudioServer();

    std::shared_ptr<PermissionProbes> probes_;
    Probing probing_;
    bool running_ = false;
    int started_ = 0;
    int shown_ = 0;
    bool probeAgain_ = false;
    QFileSystemWatcher* devices_ = nullptr;
    std::shared_ptr<PulseConnection> audioEvents_;
    bool watching_ = false;
    Status screen_ = Status::NotDetermined;
    Status camera_ = Status::NotDetermined;
    Status microphone_ = Status::NotDetermined;
    Status accessibility_ = Status::NotDetermined;
    // Last, so it is the first to go: it waits for a running probe before
    // the rest of the model is taken down.
    QThreadPool pool_;
};

} // namespace ostrel
