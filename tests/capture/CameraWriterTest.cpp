#include "capture/CameraWriter.h"

#include "CaptureTestSupport.h"
#include "MediaProbe.h"
#include "common/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <future>

using namespace ostrel;

namespace {

constexpr std::int64_t kFrameNs = 33'333'333;

bool endAndWait(CameraWriter& writer)
{
    std::promise<bool> done;
    writer.endRecordingSync([&done](bool finished) { done.set_value(finished); });
    return done.get_future().get();
}

// Lines logged from the writer reach the sink through the event loop.
void flushLog()
{
    QCoreApplication::processEvents();
}

} // namespace

TEST(CameraWriterTest, WritesAMovieSizedByTheFirstPictureFromItsTime)
{
    test::TempDir dir;
    const QString path = dir.file("a camera.mov");
    CameraWriter writer;
    std::vector<QDateTime> firstFrames;
    QDateTime wallAtFirstFrame;
    writer.onFirstFrame = [&](const QDateTime& date) {
        firstFrames.push_back(date);
        wallAtFirstFrame = QDateTime::currentDateTime();
    };

    writer.captureOutput({test::bgraFrame(64, 48), 0}); // no file yet: ignored
    writer.setPendingPath(path);
    writer.captureOutput({nullptr, 1}); // no picture: still pending
    EXPECT_FALSE(QFile::exists(path));
    // Pictures captured a minute ago, written only now: a date taken from the
    // time of writing would be a minute late.
    constexpr std::int64_t kAgeNs = 60'000'000'000;
    const QDateTime wallBefore = QDateTime::currentDateTime();
    const std::int64_t startNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count()
        - kAgeNs;
    for (int i = 0; i < 30; ++i)
        writer.captureOutput({test::bgraFrame(320, 180, i * 8), startNs + i * kFrameNs});
    writer.captureOutput({test::bgraFrame(640, 360), startNs + 30 * kFrameNs}); // later sizes are scaled
    ASSERT_TRUE(endAndWait(writer));

    ASSERT_EQ(firstFrames.size(), 1u);
    // The first picture's date is its own time on the wall clock, not the time it was
    // written. A pause between the conversion's two clock readings (a loaded machine)
    // only moves it later, never past the wall time after the conversion (the slack is
    // the dates' whole milliseconds).
    const QDateTime captured = firstFrames[0].addMSecs(kAgeNs / 1'000'000);
    EXPECT_GE(wallBefore.msecsTo(captured), -1);
    EXPECT_LE(wallAtFirstFrame.msecsTo(captured), 1);
    const auto movie = test::probeVideo(path);
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->codec, "h264");
    EXPECT_EQ(movie->width, 320);
    EXPECT_EQ(movie->height, 180);
    EXPECT_EQ(movie->frames, 31);
    EXPECT_DOUBLE_EQ(movie->firstFrameSeconds, 0);
    EXPECT_NEAR(movie->lastFrameSeconds, 30 * kFrameNs / 1e9, 0.001);
    EXPECT_FALSE(movie->hasAudio);
}

TEST(CameraWriterTest, FramesWhoseTimeDoesNotAdvanceAreDroppedAndCounted)
{
    test::LogCatcher log;
    test::TempDir dir;
    CameraWriter writer;
    writer.setPendingPath(dir.file("b camera.mov"));
    writer.captureOutput({test::bgraFrame(64, 48), 1000});
    for (int i = 0; i < 200; ++i)
        writer.captureOutput({test::bgraFrame(64, 48), 1000});
    ASSERT_TRUE(endAndWait(writer));
    flushLog();
    EXPECT_EQ(writer.droppedCount(), 200);
    EXPECT_EQ(writer.frameCount(), 1);
    EXPECT_EQ(log.count("camera: dropped duplicate-PTS frame (#1)"), 1);
    EXPECT_EQ(log.count("camera: dropped duplicate-PTS frame (#100)"), 1);
    EXPECT_EQ(log.count("camera: dropped duplicate-PTS frame (#200)"), 1);
    EXPECT_EQ(log.lines.size(), 3);

    // The count runs on across recordings, and a new recording's first frame
    // is compared with the last frame of the previous one.
    writer.setPendingPath(dir.file("c camera.mov"));
    writer.captureOutput({test::bgraFrame(64, 48), 500});
    EXPECT_EQ(writer.droppedCount(), 201);
    endAndWait(writer);
}

TEST(CameraWriterTest, EndingWithoutAFrameReportsFalseEveryTime)
{
    test::LogCatcher log;
    CameraWriter writer;
    EXPECT_FALSE(endAndWait(writer));
    EXPECT_FALSE(endAndWait(writer));
    flushLog();
    EXPECT_EQ(log.lines, QStringList({"camera: finalize skipped — status -1", "camera: finalize skipped — status -1"}));
}
