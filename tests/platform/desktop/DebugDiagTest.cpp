/*
 * Checks a diagnostic log that an argument switches on and that writes lines to a file in its own
 * folder. The switch tests ask the static functions directly. The fixture tests first point log
 * path and arguments into a temporary folder, then log and inspect what is on disk. That override
 * is shared static state, so it must be set before the first line is logged and cleared after each
 * test.
 */
#include "platform/desktop/DebugDiag.h"

#include "common/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace ostrel;
using ostrel::test::TempDir;
using ostrel::test::readAll;

namespace {

class DebugDiagTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so the next test never inherits a path into a deleted
    // folder, and the test of the real path holds in any order.
    void TearDown() override { DebugDiag::setTestOverride(std::nullopt); }

    // Stands in for a program start. The folder is not made here, so a test can see it created by
    // the first line or plant something at its name beforehand.
    void launchWith(const QStringList& arguments)
    {
        DebugDiag::setTestOverride(DebugDiag::TestOverride{logPath(), arguments});
    }
    QString folder() const { return temp_.file("ostrel-diag"); }
    QString logPath() const { return folder() + "/diag.log"; }

    TempDir temp_;
};

} // namespace

TEST(DebugDiagSwitch, OnlyArgumentsStartingWithDiagTurnItOn)
{
    struct Case { QStringList arguments; bool enabled; };
    // The match is a case-sensitive prefix: whatever follows "--diag" is accepted, while one dash,
    // a capital or a leading letter is not.
    const Case cases[] = {
        {{"/usr/bin/ostrel"}, false},
        {{"/usr/bin/ostrel", "--diag"}, true},
        {{"/usr/bin/ostrel", "--diag-mask"}, true},
        {{"/usr/bin/ostrel", "--diagnostics-please"}, true},
        {{"/usr/bin/ostrel", "-diag"}, false},
        {{"/usr/bin/ostrel", "--Diag"}, false},
        {{"/usr/bin/ostrel", "x--diag"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DebugDiag::enabledBy(c.arguments), c.enabled) << c.arguments.join(' ').toStdString();
}

TEST(DebugDiagSwitch, RealPathIsTheFixedOne)
{
    EXPECT_EQ(DebugDiag::logPath(), "/tmp/ostrel-diag/diag.log");
}

TEST_F(DebugDiagTest, OffTouchesNothing)
{
    launchWith({"ostrel", "-diag"});
    DebugDiag::log("camera: first frame written");
    EXPECT_FALSE(QFile::exists(folder()));
}

TEST_F(DebugDiagTest, AppendsLinesExactlyToAPrivateFile)
{
    launchWith({"ostrel", "--diag-anim-bezier"});
    DebugDiag::log("camera: first frame written");
    DebugDiag::log("");
    DebugDiag::log("audio: two\nlines é");
    // Each call adds one newline, so the empty message leaves a blank line. A newline inside a
    // message passes through unchanged, and é is stored as its two UTF-8 bytes.
    EXPECT_EQ(readAll(logPath()), QByteArray("camera: first frame written\n\naudio: two\nlines \xC3\xA9\n"));
    EXPECT_EQ(ostrel::test::fileModeOf(folder()), 0700u);
    EXPECT_EQ(ostrel::test::fileModeOf(logPath()), 0600u);

    // A file deleted while running is started afresh; one left over is kept.
    QFile::remove(logPath());
    DebugDiag::log("keys: again");
    DebugDiag::log("keys: more");
    // Both lines must be there: a writer still holding the deleted file open would leave nothing
    // at this path.
    EXPECT_EQ(readAll(logPath()), QByteArray("keys: again\nkeys: more\n"));
}

TEST_F(DebugDiagTest, DropsLinesRatherThanFollowPlantedPaths)
{
    launchWith({"ostrel", "--diag"});
    TempDir elsewhere;

    // The folder is a regular file.
    temp_.write("ostrel-diag", "not a folder");
    DebugDiag::log("lost");
    EXPECT_EQ(readAll(folder()), QByteArray("not a folder"));
    QFile::remove(folder());

    // The folder is a link to somewhere else.
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder()));
    DebugDiag::log("lost");
    // The target is a writable folder, so a log that followed the link would have succeeded in
    // making the file there.
    EXPECT_FALSE(QFile::exists(elsewhere.file("diag.log")));
    QFile::remove(folder());

    // The log file is a link to another file.
    ASSERT_TRUE(QDir().mkdir(folder()));
    const QString victim = elsewhere.write("victim", "precious\n");
    ASSERT_TRUE(QFile::link(victim, logPath()));
    DebugDiag::log("lost");
    EXPECT_EQ(readAll(victim), QByteArray("precious\n"));
    QFile::remove(logPath());

    // The folder belongs to someone else (only a privileged run can stage it).
    if (::geteuid() == 0 && ::chown(QFile::encodeName(folder()).constData(), 65534, 65534) == 0) {
        // Root may write here regardless of owner, so only a check of the folder's owner can keep
        // the file from appearing.
        DebugDiag::log("lost");
        EXPECT_FALSE(QFile::exists(logPath()));
    }
}

TEST_F(DebugDiagTest, TightensAnOwnFolderLeftOpen)
{
    launchWith({"ostrel", "--diag"});
    ASSERT_TRUE(QDir().mkdir(folder()));
    ::chmod(QFile::encodeName(folder()).constData(), 0755);
    // An open folder of one's own is not refused like the planted ones: its mode is corrected and
    // the line is still written.
    DebugDiag::log("kept");
    EXPECT_EQ(ostrel::test::fileModeOf(folder()), 0700u);
    EXPECT_EQ(readAll(logPath()), QByteArray("kept\n"));
}
