#pragma once
// Whether we may use a capture device. Linux has no permission prompt: the
// answer is whether the device opens for us. A V4L2 node we cannot open for
// reading and writing (no rights, e.g. not in the "video" group) is denied;
// everything else (audio server sources, test inputs) is authorised.
// Any thread; blocking only for an access check.

#include "platform/media/DeviceInfo.h"

namespace ostrel {

enum class PermissionStatus { NotDetermined, Authorized, Denied, Restricted };

class DevicePermission {
public:
    static PermissionStatus status(const media::DeviceInfo& device);
};

} // namespace ostrel
