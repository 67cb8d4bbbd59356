#pragma once
// Tells when video devices may have come or gone: watches the device folder
// (inotify through QFileSystemWatcher) and announces changes once they settle.
// Main thread (a QObject living there).

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

namespace ostrel::media {

class DeviceWatcher : public QObject {
    Q_OBJECT
public:
    explicit DeviceWatcher(const QString& deviceFolder = QStringLiteral("/dev"), QObject* parent = nullptr);

signals:
    void devicesChanged();

private:
    QFileSystemWatcher watcher_;
    QTimer settle_;
};

} // namespace ostrel::media
