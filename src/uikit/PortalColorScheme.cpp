/*
 * Asks the portal once in the constructor, then lets its signal keep the cached answer current.
 * Both paths decode through fromPortalValue(). changed() goes out only when the decoded answer
 * differs, so a move between light and no preference, both false, is silent.
 */
#include "uikit/PortalColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

namespace ostrel {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// Read answers a variant that older portals wrap in one more variant.
QVariant unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

PortalColorScheme& PortalColorScheme::instance()
{
    // Made on first use and never deleted, so no static destructor runs on it after the
    // application object has gone.
    static PortalColorScheme* scheme = new PortalColorScheme;
    return *scheme;
}

std::optional<bool> PortalColorScheme::fromPortalValue(const QVariant& raw)
{
    const QVariant value = unwrap(raw);
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return scheme == 1;
}

PortalColorScheme::PortalColorScheme()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kGroup << kKey;
    // A missing portal must not stall start-up for the bus's default 25 s.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
    // An error or a timeout leaves the answer empty, but the signal is still connected below, so a
    // later change can fill it in.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        prefersDark_ = fromPortalValue(reply.arguments().constFirst());
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

void PortalColorScheme::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    // The signal reports changes of other settings as well.
    if (group != kGroup || key != kKey)
        return;
    const std::optional<bool> prefersDark = fromPortalValue(value.variant());
    if (prefersDark == prefersDark_)
        return;
    prefersDark_ = prefersDark;
    emit changed();
}

} // namespace ostrel

#include "moc_PortalColorScheme.cpp"
