/*
 * Decides from an access check whether a capture device is denied to this process.
 */
#include "capture/DevicePermission.h"

#include <cerrno>
#include <unistd.h>

namespace ostrel {

PermissionStatus DevicePermission::status(const media::DeviceInfo& device)
{
    if (device.inputFormat != QLatin1String("video4linux2"))
        return PermissionStatus::Authorized;
    if (::access(device.url.toLocal8Bit().constData(), R_OK | W_OK) == 0)
        return PermissionStatus::Authorized;
    // A missing node (ENOENT) still counts as authorized; only refused rights mean Denied.
    return errno == EACCES || errno == EPERM ? PermissionStatus::Denied : PermissionStatus::Authorized;
}

} // namespace ostrel
