#pragma once
// Lists the V4L2 video capture devices under a device folder (normally /dev).
// Nodes that only carry metadata, or that cannot capture video, are left out.
//
// Cameras and other capture devices: a node counts as External (a capture
// card, a phone, a game console grabber) when its name or its input says so
// (capture, grabber, HDMI, SDI, composite, iPhone, iPad, ...) or when its input
// is not a camera; everything else is a Camera.
// Blocking (opens each node briefly); any thread. Nodes that cannot be opened
// are skipped.

#include "platform/media/DeviceInfo.h"

namespace ostrel::media {

class DeviceScanner {
public:
    static DeviceList scan(const QString& deviceFolder = QStringLiteral("/dev"));
    // The kind a device with this card name and input name is taken for.
    static DeviceKind classify(const QString& cardName, const QString& inputName, bool inputIsCamera);
};

} // namespace ostrel::media
