#include "chrome/FileReveal.h"

#include "uikit/Toast.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace ostrel {
namespace {

// False when the desktop has no opener for folders.
bool openFolder(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

// The session bus named by the environment as it is now (the shared
// connection keeps the address it first read), else Qt's default one.
QDBusConnection sessionBus()
{
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty())
        return QDBusConnection::sessionBus();
    const QString name = QStringLiteral("ostrel-file-reveal ") + address;
    QDBusConnection bus = QDBusConnection::connectToBus(address, name);
    if (!bus.isConnected())
        QDBusConnection::disconnectFromBus(name); // the next reveal tries again
    return bus;
}

} // namespace

void FileReveal::show(const QString& path, const QString& failure)
{
    auto failed = [path, failure] {
        if (!openFolder(path))
            Toast::show(failure, QStringLiteral("xmark.circle.fill"));
    };
    QDBusConnection bus = sessionBus();
    if (!bus.isConnected()) {
        failed();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [failed](QDBusPendingCallWatcher* finished) {
        if (finished->isError())
            failed();
        finished->deleteLater();
    });
}

} // namespace ostrel
