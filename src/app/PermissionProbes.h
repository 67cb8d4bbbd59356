#pragma once
// What this machine lets Ostrel use. Linux asks for no privacy permissions,
// so each "permission" is what a probe finds: the X display offers shared
// memory and Composite (screen recording), a video device opens (camera;
// refused access means denied), the audio server answers (microphone), and
// XInput2 raw events are there (keys pressed). Probes block briefly; the
// permissions windows call them off the main thread, one at a time.

#include <QString>

#include <memory>

namespace ostrel {

class PermissionProbes {
public:
    enum class Device { Opens, Refused, Missing };

    virtual ~PermissionProbes() = default;
    virtual bool screenCapture() = 0;
    virtual Device camera() = 0;
    virtual bool audioServer() = 0;
    virtual bool rawInput() = 0;
    // Where video devices appear and go; watched for changes.
    virtual QString deviceFolder() const { return QStringLiteral("/dev"); }

    // The probes of the running system.
    static std::shared_ptr<PermissionProbes> system();
    // Where models without their own probes get theirs (tests install fakes).
    static std::shared_ptr<PermissionProbes> installed();
    static void install(std::shared_ptr<PermissionProbes> probes);
};

} // namespace ostrel
