#include "platform/media/DeviceWatcher.h"

namespace ostrel::media {

DeviceWatcher::DeviceWatcher(const QString& deviceFolder, QObject* parent)
    : QObject(parent)
{
    // udev creates and renames nodes in bursts; one announcement per burst.
    settle_.setSingleShot(true);
    settle_.setInterval(300);
    connect(&settle_, &QTimer::timeout, this, &DeviceWatcher::devicesChanged);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, &settle_, qOverload<>(&QTimer::start));
    watcher_.addPath(deviceFolder);
}

} // namespace ostrel::media

#include "moc_DeviceWatcher.cpp"
