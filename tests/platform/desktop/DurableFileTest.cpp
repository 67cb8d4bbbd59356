/*
 * Checks that replacing a file is all or nothing: afterwards the name holds either the new bytes
 * or the old file untouched. One test looks at modes and links in an ordinary folder, the other
 * makes the write fail on a small disk that is full. Both finish by listing the folder, so a
 * temporary file left behind fails them as well.
 */
#include "platform/desktop/DurableFile.h"

#include "common/SmallFilesystem.h"
#include "common/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ostrel;
using ostrel::test::readAll;
using ostrel::test::TempDir;

namespace {

// Initialised before main, and so before any test builds a SmallFilesystem. Nothing reads the
// value; only the call matters.
[[maybe_unused]] const bool ownMounts = ostrel::test::SmallFilesystem::enterOwnMountNamespace();

// Hidden and system entries are included so that leftovers with a leading dot show up. Sorting by
// name lets callers compare with a fixed list.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The file's mode survives a replace unless it is to be private, and a
// link at the name is refused, never written through.
TEST(DurableFile, ReplacesTheWholeFileWithTheModeAskedFor)
{
    TempDir dir;
    const QString kept = dir.write("kept.json", "old");
    ::chmod(QFile::encodeName(kept).constData(), 0640);
    ASSERT_TRUE(DurableFile::replace(kept, "new bytes"));
    EXPECT_EQ(readAll(kept), "new bytes");
    EXPECT_EQ(ostrel::test::fileModeOf(kept), 0640u);

    const QString owned = dir.write("owned.json", "old");
    ::chmod(QFile::encodeName(owned).constData(), 0644);
    ASSERT_TRUE(DurableFile::replace(owned, "mine", DurableFile::Access::OwnerOnly));
    // OwnerOnly overrides the 0644 the old file had, where the default access above carried 0640
    // over.
    EXPECT_EQ(ostrel::test::fileModeOf(owned), 0600u);

    const QString elsewhere = dir.write("elsewhere.json", "untouched");
    const QString link = dir.file("link.json");
    ASSERT_TRUE(QFile::link(elsewhere, link));
    for (const DurableFile::Access access : {DurableFile::Access::Kept, DurableFile::Access::OwnerOnly}) {
        QString error;
        EXPECT_FALSE(DurableFile::replace(link, "through the link", access, &error));
        // This is the system's text for ELOOP, the error of an open that refuses to follow a link.
        EXPECT_EQ(error, "Too many levels of symbolic links");
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(readAll(elsewhere), "untouched");
    }

    EXPECT_EQ(namesIn(dir.path()), (QStringList{"elsewhere.json", "kept.json", "link.json", "owned.json"}));
}

TEST(DurableFile, AFailedReplaceSaysWhyAndLeavesTheOldFile)
{
    ostrel::test::SmallFilesystem disk(1024 * 1024);
    const QString path = disk.path() + "/state.json";
    ASSERT_TRUE(DurableFile::replace(path, "the saved state"));
    for (const DurableFile::Access access : {DurableFile::Access::Kept, DurableFile::Access::OwnerOnly}) {
        // Filled only after the first replace has succeeded, and again in each round because the
        // disk is emptied before the folder is listed.
        disk.fill();
        QString error;
        EXPECT_FALSE(DurableFile::replace(path, QByteArray(3734, 'n'), access, &error));
        disk.empty();
        EXPECT_EQ(error, disk.fullMessage());
        EXPECT_EQ(readAll(path), "the saved state");
        EXPECT_EQ(namesIn(disk.path()), QStringList{"state.json"});
    }

    // A folder that is not there: nothing is made.
    QString error;
    EXPECT_FALSE(DurableFile::replace(disk.path() + "/missing/state.json", "x", DurableFile::Access::Kept, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
