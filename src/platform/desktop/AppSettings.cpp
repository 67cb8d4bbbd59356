#include "platform/desktop/AppSettings.h"

#include <QHash>
#include <QSettings>

namespace ostrel {
namespace {

QHash<QString, QVariant>& registeredDefaults()
{
    static QHash<QString, QVariant> defaults;
    return defaults;
}

QSettings& store()
{
    static QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Ostrel", "Ostrel");
    return settings;
}

} // namespace

void AppSettings::registerDefaults()
{
    registerDefault("autoZoomDefault", true);
    registerDefault("keystrokesDefault", false);
    registerDefault("continuousCornersDefault", true);
    registerDefault("motionBlurDefault", true);
    registerDefault("newSegmentLevel", 1.8);
    registerDefault("hideDesktopItems", false);
    registerDefault("hideSelfWhileRecording", false);
    registerDefault("recordingCountdown", 0);
    registerDefault("appearanceMode", QStringLiteral("dark"));
}

void AppSettings::registerDefault(const QString& key, const QVariant& value)
{
    registeredDefaults().insert(key, value);
}

QVariant AppSettings::value(const QString& key)
{
    if (store().contains(key))
        return store().value(key);
    return registeredDefaults().value(key);
}

bool AppSettings::boolValue(const QString& key) { return value(key).toBool(); }
double AppSettings::doubleValue(const QString& key) { return value(key).toDouble(); }
QString AppSettings::stringValue(const QString& key) { return value(key).toString(); }
bool AppSettings::contains(const QString& key) { return store().contains(key); }

void AppSettings::setValue(const QString& key, const QVariant& value)
{
    store().setValue(key, value);
}

void AppSettings::remove(const QString& key)
{
    store().remove(key);
}

} // namespace ostrel
