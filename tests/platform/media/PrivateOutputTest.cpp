// A recording's files are written where they were made, private, whatever
// is put at their names meanwhile.

#include "platform/media/PrivateOutput.h"

#include "common/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace ostrel;
using namespace ostrel::media;
using ostrel::test::TempDir;
using ostrel::test::readAll;

// The name is swapped between making the file and opening the output on its descriptor, so bytes
// that followed the name would land in the victim.
TEST(PrivateOutput, ALinkPutAtTheNameAfterTheFileIsMadeGetsNothing)
{
    TempDir dir;
    const QString victim = dir.write("victim", "untouched");
    const QByteArray name = QFile::encodeName(dir.file("movie.mov"));
    const QByteArray kept = QFile::encodeName(dir.file("kept"));

    const int fd = openPrivateFile(name.constData());
    ASSERT_GE(fd, 0);
    // The file made stays reachable as "kept"; its name becomes a link.
    ASSERT_EQ(::link(name.constData(), kept.constData()), 0);
    // Creating a link fails where a name exists, so it is made beside the file and renamed over
    // it, which replaces the name in one step.
    ASSERT_TRUE(QFile::link(victim, dir.file("planted")));
    ASSERT_EQ(std::rename(QFile::encodeName(dir.file("planted")).constData(), name.constData()), 0);

    AVIOContext* output = nullptr;
    // The caller's descriptor is closed before anything is written, so the output has to keep
    // working without it.
    ASSERT_GE(openOutputOnDescriptor(&output, fd), 0);
    ::close(fd);
    avio_write(output, reinterpret_cast<const unsigned char*>("picture"), 7);
    // Closing flushes the buffered bytes, so it must come before the files are read back.
    avio_closep(&output);

    EXPECT_EQ(readAll(victim), "untouched");
    EXPECT_EQ(readAll(dir.file("kept")), "picture");
    struct stat facts {};
    ASSERT_EQ(::stat(kept.constData(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0600u);
}

TEST(PrivateOutput, ALinkAlreadyAtTheNameIsRefused)
{
    TempDir dir;
    const QString victim = dir.write("victim", "untouched");
    ASSERT_TRUE(QFile::link(victim, dir.file("movie.mov")));
    AVIOContext* output = nullptr;
    // Refusal shows in two ways: a negative result and an output pointer left null.
    EXPECT_LT(openPrivateOutput(&output, QFile::encodeName(dir.file("movie.mov")).constData()), 0);
    EXPECT_EQ(output, nullptr);
    EXPECT_EQ(readAll(victim), "untouched");
}
