#include "platform/desktop/AppSettings.h"
#include "platform/desktop/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ostrel;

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
