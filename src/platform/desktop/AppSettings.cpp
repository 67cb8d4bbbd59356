#include "platform/desktop/AppSettings.h"

#include "platform/desktop/IniSettingsFormat.h"

#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QTemporaryFile>

namespace ostrel {
namespace {

QHash<QString, QVariant>& registeredDefaults()
{
    static QHash<QString, QVariant> defaults;
    return defaults;
}

QSettings& store()
{
    // "Ostrel/Ostrel.ini" in the user's configuration folder, in Qt's INI
    // format, written so that a full disk leaves the old file.
    static QSettings settings(IniSettingsFormat::format(), QSettings::UserScope, "Ostrel", "Ostrel");
    return settings;
}

// How many settings writes had gone through at the first change not yet
// written; -1 when every change is.
int& writtenBeforeChange()
{
    static int written = -1;
    return written;
}

void changed()
{
    if (writtenBeforeChange() < 0)
        writtenBeforeChange() = IniSettingsFormat::writes().written;
}

// Why a small file cannot be written in folder, as QSettings' lock file and
// temporary file are; empty when it can.
QString whyNotWritable(const QString& folder)
{
    QTemporaryFile probe(folder + QStringLiteral("/.settings-XXXXXX"));
    if (!probe.open())
        return probe.errorString();
    const QByteArray line(64, '\n');
    if (probe.write(line) != line.size() || !probe.flush())
        return probe.errorString();
    return {};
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
    changed();
}

void AppSettings::remove(const QString& key)
{
    store().remove(key);
    changed();
}

QString AppSettings::sync()
{
    const int attempted = IniSettingsFormat::writes().attempted;
    store().sync();
    const IniSettingsFormat::Writes& writes = IniSettingsFormat::writes();
    // Every write holds all the settings, so one after the change saved it.
    if (writtenBeforeChange() < 0 || writes.written > writtenBeforeChange()) {
        writtenBeforeChange() = -1;
        return {};
    }
    if (writes.attempted != attempted)
        return writes.error;
    // QSettings did not get as far as writing: either the changes undid
    // each other (a key set and removed again) and there was nothing to
    // write, or it could not make its files beside the settings file.
    const QString folder = QFileInfo(store().fileName()).absolutePath();
    if (QString error = whyNotWritable(folder); !error.isEmpty())
        return error;
    writtenBeforeChange() = -1;
    return {};
}

} // namespace ostrel
