#pragma once
// What the audio server tells about one recording source.

#include <QString>

#include <optional>

namespace ostrel {

struct PulseSourceInfo {
    QString name;        // the server's stable name, used to open the source
    QString description; // for people
    bool isMonitor = false; // plays back what a sink outputs (not a microphone)
    int sampleRate = 0;
    int channels = 0;
    // Where the hardware sits ("device.bus_path" / "sysfs.path"), empty for
    // virtual sources; lets a video device find the sound of the same device.
    QString busPath;
    QString sysfsPath;

    bool operator==(const PulseSourceInfo&) const = default;
};

} // namespace ostrel
