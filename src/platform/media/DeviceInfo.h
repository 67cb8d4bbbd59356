#pragma once
// One capture device as the device lists show it. A device is opened through
// libavdevice: inputFormat is "video4linux2" with url the device node for real
// hardware; any other input format (tests use "lavfi") goes through the same
// code, which is how the recorders are exercised without a camera.

#include <QString>

#include <vector>

namespace ostrel::media {

enum class DeviceKind {
    Camera,   // a webcam or built-in camera
    External, // a capture card or a phone exposed as a video device
    Microphone, // a source of the audio server (inputFormat "pulse", url its name)
};

struct DeviceInfo {
    QString uniqueID;   // stable across launches while the device stays plugged in
    QString name;       // for people
    DeviceKind kind = DeviceKind::Camera;
    QString inputFormat = QStringLiteral("video4linux2");
    QString url;        // what the input format opens (a /dev/video node for V4L2)
    // The audio server's source of the same hardware (e.g. a capture card's
    // sound), empty when there is none.
    QString audioSource;
    // The hardware's folder under /sys (e.g. the USB device), empty when
    // unknown; used to find the sound of the same device.
    QString hardwarePath;

    bool operator==(const DeviceInfo&) const = default;
};

using DeviceList = std::vector<DeviceInfo>;

} // namespace ostrel::media
