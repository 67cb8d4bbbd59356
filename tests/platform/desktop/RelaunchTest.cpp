#include "platform/desktop/Relaunch.h"

#include "common/EventLoopWait.h"
#include "common/TempDir.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// The new program starts only once the old process has gone, and a path
// full of shell syntax is run as the file it names.
TEST(Relaunch, StartsTheProgramOnlyAfterTheOldProcessEnded)
{
    TempDir dir;
    const QString marker = dir.file("started");
    const QString program = dir.write("it's $(touch pwned) a;b `x`.sh",
                                      "#!/bin/sh\necho started > \"" + marker.toUtf8() + "\"\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess old;
    old.start("sleep", {"60"});
    ASSERT_TRUE(old.waitForStarted());
    ASSERT_TRUE(Relaunch::afterExit(program, old.processId()));

    // Past the half second it always waits: the old process still runs.
    runEventsFor(1500);
    EXPECT_FALSE(QFile::exists(marker)) << "started while the old process still ran";

    old.kill();
    ASSERT_TRUE(old.waitForFinished());
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(marker); })) << "never started after the old process ended";
    EXPECT_FALSE(QFile::exists(dir.file("pwned")));
}

} // namespace
} // namespace ostrel::test
