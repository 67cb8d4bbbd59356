#include "platform/desktop/AppSettings.h"
#include "platform/desktop/IniSettingsFormat.h"
#include "platform/desktop/PrivateFolder.h"

#include "common/SmallFilesystem.h"
#include "common/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRect>
#include <QSettings>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ostrel;
using ostrel::test::readAll;

namespace {

[[maybe_unused]] const bool settingsOnOwnMounts = ostrel::test::SmallFilesystem::enterOwnMountNamespace();

// Puts the user's settings folder ("Ostrel" in the configuration folder) in
// folder, and returns the settings file's path there.
QString settingsIn(const QString& folder)
{
    const QString link = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Ostrel";
    if (QFileInfo(link).isSymLink())
        QFile::remove(link);
    QDir(link).removeRecursively();
    EXPECT_TRUE(QFile::link(folder, link));
    return link + "/Ostrel.ini";
}

// Removes every key, which leaves an empty file, and puts the settings back
// in the usual folder, as the other tests expect them.
void forget(const QStringList& keys)
{
    for (const QString& key : keys)
        AppSettings::remove(key);
    EXPECT_EQ(AppSettings::sync(), "");
    const QString link = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Ostrel";
    EXPECT_EQ(QFileInfo(link + "/Ostrel.ini").size(), 0);
    QFile::remove(link);
}

// What Qt's IniFormat makes of the values, read or written on a private copy.
QByteArray qtIniBytes(const QVariantMap& values)
{
    ostrel::test::TempDir dir;
    {
        QSettings ini(dir.file("qt.ini"), QSettings::IniFormat);
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            ini.setValue(it.key(), it.value());
    }
    return readAll(dir.file("qt.ini"));
}

QVariantMap qtIniValues(const QByteArray& bytes)
{
    ostrel::test::TempDir dir;
    const QSettings ini(dir.write("qt.ini", bytes), QSettings::IniFormat);
    QVariantMap values;
    for (const QString& key : ini.allKeys())
        values.insert(key, ini.value(key));
    return values;
}

} // namespace

TEST(AppSettings, RegisteredDefaultsUntilSetAndAfterRemoval)
{
    AppSettings::registerDefaults();
    struct Case { const char* key; QVariant value; };
    const Case cases[] = {
        {"autoZoomDefault", true}, {"keystrokesDefault", false},
        {"continuousCornersDefault", true}, {"motionBlurDefault", true},
        {"newSegmentLevel", 1.8}, {"hideDesktopItems", false},
        {"hideSelfWhileRecording", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppSettings::value(c.key), c.value) << c.key;

    AppSettings::setValue("newSegmentLevel", 2.5);
    EXPECT_DOUBLE_EQ(AppSettings::doubleValue("newSegmentLevel"), 2.5);
    AppSettings::remove("newSegmentLevel");
    EXPECT_DOUBLE_EQ(AppSettings::doubleValue("newSegmentLevel"), 1.8);
    EXPECT_FALSE(AppSettings::value("neverRegistered").isValid());
}

TEST(PrivateFolder, CreatesOwnerOnlyFolderAndRefusesLinks)
{
    const QString path = PrivateFolder::temporary("cache");
    ASSERT_FALSE(path.isEmpty());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const QString link = QFileInfo(path).path() + "/planted";
    ASSERT_TRUE(QFile::link(QDir::tempPath(), link));
    EXPECT_FALSE(PrivateFolder::ensure(link));
}

// A file Qt's IniFormat wrote reads the same, and is written back the same.
TEST(AppSettings, KeepsTheFileInQtsIniFormat)
{
    ostrel::test::TempDir dir;
    const QString path = settingsIn(dir.path());
    const QVariantMap values{
        {"exportContainer", "mov"},
        {"exportFps", 30},
        {"hideDesktopItems", true},
        {"newSegmentLevel", 2.25},
        {"exportDestination", "/home/u/Vidéos/a=b; \"c\""},
        {"atSign", "@not a variant"},
        {"list", QStringList{"a", "b, c"}},
        {"bytes", QByteArray("\0\x01")},
        {"frame", QRect(1, 2, 3, 4)},
        {"General/odd", "section named General"},
        {"window/geometry", QVariantMap{{"x", 1}}},
    };
    const QByteArray written = qtIniBytes(values);
    QFile::copy(dir.write("original.ini", written), path);
    ASSERT_EQ(AppSettings::sync(), "");
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        EXPECT_EQ(AppSettings::value(it.key()), qtIniValues(written).value(it.key())) << it.key().toStdString();

    // A change, then its undoing: byte for byte what Qt wrote.
    AppSettings::setValue("exportFps", 60);
    ASSERT_EQ(AppSettings::sync(), "");
    EXPECT_EQ(qtIniValues(readAll(path)).value("exportFps"), "60");
    AppSettings::setValue("exportFps", 30);
    ASSERT_EQ(AppSettings::sync(), "");
    EXPECT_EQ(readAll(path), written);
    forget(values.keys());
}

// On a full disk a change leaves the file as it was and stays in memory;
// with room again the next save writes every change. The disk is either
// full, or has room for QSettings' small lock file and so fails only the
// settings' own bytes (where Qt's own writer empties the file).
TEST(AppSettings, AFullDiskLeavesTheSettingsFile)
{
    ostrel::test::SmallFilesystem disk(1024 * 1024);
    const QString path = settingsIn(disk.path());
    AppSettings::setValue("exportContainer", "mov");
    AppSettings::setValue("recordingCountdown", 3);
    // Pages of text, yet short of what Qt's file device buffers before it
    // writes: the bytes reach the disk only when flushed.
    const QStringList recent(20, QString(500, 'r'));
    AppSettings::setValue("recentDocuments", recent);
    ASSERT_EQ(AppSettings::sync(), "");
    const QByteArray saved = readAll(path);
    ASSERT_TRUE(saved.contains("exportContainer=mov")) << saved.toStdString();

    for (const bool roomForTheLock : {true, false}) {
        SCOPED_TRACE(roomForTheLock ? "room for the lock file" : "no room");
        const QString reserve = disk.path() + "/reserve";
        if (QFile page(reserve); roomForTheLock && page.open(QIODevice::WriteOnly))
            page.write(QByteArray(2 * 4096, 'r'));
        disk.fill();
        QFile::remove(reserve);
        AppSettings::setValue("exportContainer", "gif");
        const QString error = AppSettings::sync();
        EXPECT_TRUE(error.endsWith(disk.fullMessage())) << error.toStdString();
        EXPECT_EQ(readAll(path), saved);
        EXPECT_EQ(AppSettings::stringValue("exportContainer"), "gif");
        // The next change tries again, and fails again.
        AppSettings::setValue("exportFps", 30);
        EXPECT_EQ(AppSettings::sync(), error);
        EXPECT_EQ(readAll(path), saved);
        // No temporary file is left beside the settings (the filler is the
        // full disk's own, where a real one is mounted).
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  (disk.isMounted() ? QStringList{".filler", "Ostrel.ini"} : QStringList{"Ostrel.ini"}));
        disk.empty();
    }

    AppSettings::setValue("hideDesktopItems", true);
    EXPECT_EQ(AppSettings::sync(), "");
    const QVariantMap stored = qtIniValues(readAll(path));
    EXPECT_EQ(stored.value("exportContainer"), "gif");
    EXPECT_EQ(stored.value("exportFps"), "30");
    EXPECT_EQ(stored.value("recordingCountdown"), "3");
    EXPECT_EQ(stored.value("hideDesktopItems"), "true");
    EXPECT_EQ(stored.value("recentDocuments"), recent);
    forget(stored.keys());
}

// Files of the same size read one after the other each read as themselves.
TEST(IniSettingsFormat, ReadsEachFileAfresh)
{
    ostrel::test::TempDir dir;
    for (int i = 0; i < 20; ++i) {
        for (const char* value : {"1", "2"}) {
            const QString path = dir.write(QString("%1-%2.ini").arg(i).arg(value), QByteArray("a=") + value + "\n");
            EXPECT_EQ(QSettings(path, IniSettingsFormat::format()).value("a"), value);
        }
    }
}
