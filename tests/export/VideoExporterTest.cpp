// The front end's published state through movie and GIF exports, failures
// and cancellation in either stage, with a plain CPU renderer.

#include "ExportWait.h"
#include "MediaFixtures.h"
#include "PlainRenderer.h"
#include "common/BuildFolder.h"
#include "common/TempDir.h"
#include "export/VideoExporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace ostrel {
namespace {

class VideoExporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        recording = dir.file("recording.mp4");
        ASSERT_TRUE(test::makeColourMovie(recording, {"red", "blue"}, 64, 48, 20, 2.0));
        Clip clip;
        clip.start = 0;
        clip.end = 2;
        settings.clips = {clip};
        settings.canvasSize = QSizeF(48, 36);
        settings.fps = 20;
        exporter.setRendererSetup([](const ExportSettings&, QThread*) { return test::PlainRenderer::factory(); });
        QObject::connect(&exporter, &VideoExporter::isExportingChanged,
                         [this](bool exporting) { exportingChanges.push_back(exporting); });
    }

    // Waits for finished(); the result (see waitForExport).
    std::optional<bool> waitFinished()
    {
        const std::optional<bool> result = test::waitForExport(exporter);
        // Let the last queued progress reports arrive.
        QCoreApplication::processEvents();
        return result;
    }

    QStringList gifWorkFiles() const
    {
        return QDir(QDir::tempPath() + "/ostrel-" + QString::number(getuid()) + "/export").entryList(QDir::Files);
    }

    test::TempDir dir;
    QString recording;
    ExportSettings settings;
    VideoExporter exporter;
    std::vector<bool> exportingChanges;
};

TEST_F(VideoExporterTest, MovieExportPublishesProgressAndEnds)
{
    const QString output = dir.file("movie.mp4");
    exporter.exportMovie(recording, output, settings);
    EXPECT_TRUE(exporter.isExporting());
    EXPECT_EQ(waitFinished(), true);
    EXPECT_FALSE(exporter.isExporting());
    EXPECT_DOUBLE_EQ(exporter.progress(), 1.0);
    EXPECT_FALSE(exporter.errorMessage());
    EXPECT_EQ(exportingChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(test::probe(output).video->packets, 40);

    // The next export starts from 0 and shows its failure.
    settings.clips.front().end = 0.02;
    std::vector<double> reported;
    QObject::connect(&exporter, &VideoExporter::progressChanged, [&](double value) { reported.push_back(value); });
    exporter.exportMovie(recording, output, settings);
    EXPECT_EQ(waitFinished(), false);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.front(), 0.0);
    EXPECT_EQ(exporter.errorMessage(), QString("The clip range is empty."));
    EXPECT_EQ(test::probe(output).video->packets, 40);
}

TEST_F(VideoExporterTest, GifExportWritesTheGifAndCleansUp)
{
    const QString output = dir.file("loop.gif");
    exporter.exportGif(recording, output, settings);
    EXPECT_EQ(waitFinished(), true);
    EXPECT_FALSE(exporter.errorMessage());
    EXPECT_TRUE(test::readAll(output).startsWith("GIF89a"));
    EXPECT_EQ(exportingChanges, (std::vector<bool>{true, false, true, false}));
    EXPECT_TRUE(gifWorkFiles().isEmpty());
}

// A GIF keeps its own timing through speed changes and pauses: one frame
// every 1 ÷ fps, as many as the timeline lasts.
TEST_F(VideoExporterTest, GifFramesKeepTheirRateAcrossEdits)
{
    Clip doubled;
    doubled.start = 1;
    doubled.end = 2;
    doubled.speed = 2;
    settings.clips = {settings.clips.front(), doubled};
    settings.clips.front().end = 1;
    Dwell dwell;
    dwell.time = 0.5;
    dwell.duration = 0.33;
    settings.dwells = {dwell};
    const QString output = dir.file("edited.gif");
    exporter.exportGif(recording, output, settings);
    ASSERT_EQ(waitFinished(), true);
    const std::optional<test::VideoTiming> timing = test::probeVideoTiming(output);
    ASSERT_TRUE(timing);
    // 1 + 0.5 + 0.33 s at 20 a second; each frame 5 hundredths.
    ASSERT_EQ(timing->packets.size(), 37u);
    ASSERT_EQ(timing->timeBaseDenominator, 100 * timing->timeBaseNumerator);
    for (std::size_t k = 0; k < timing->packets.size(); ++k)
        EXPECT_EQ(timing->packets[k].second, 5) << "frame " << k;
}

TEST_F(VideoExporterTest, CancellingEitherStageLeavesNothingAndNoMessage)
{
    const QString output = dir.file("loop.gif");
    dir.write("loop.gif", "previous");
    exporter.exportGif(recording, output, settings);
    exporter.cancel();
    EXPECT_EQ(waitFinished(), false);
    EXPECT_FALSE(exporter.errorMessage());
    EXPECT_EQ(test::readAll(output), "previous");
    EXPECT_TRUE(gifWorkFiles().isEmpty());

    // Cancel as soon as the GIF stage begins.
    auto connection = QObject::connect(&exporter, &VideoExporter::isExportingChanged, [this](bool exporting) {
        if (exporting && exportingChanges.size() >= 4)
            exporter.cancel();
    });
    exporter.exportGif(recording, output, settings);
    EXPECT_EQ(waitFinished(), false);
    QObject::disconnect(connection);
    EXPECT_FALSE(exporter.errorMessage());
    EXPECT_EQ(test::readAll(output), "previous");
    EXPECT_TRUE(gifWorkFiles().isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2u);
}

TEST_F(VideoExporterTest, MovieStageFailureOfAGifShowsItsOwnMessage)
{
    exporter.exportGif(dir.file("missing.mp4"), dir.file("x.gif"), settings);
    EXPECT_EQ(waitFinished(), false);
    EXPECT_EQ(exporter.errorMessage(), QString("Could not read the recording."));
    EXPECT_FALSE(QFile::exists(dir.file("x.gif")));
}

// Under a cap on the address space (ulimit -v), a 1080p export runs out of
// memory at whichever step the cap meets first: opening the recording, the
// encoder's buffers. However little room there is, the user hears that
// memory ran out, and nothing is left beside the destination.
TEST_F(VideoExporterTest, UnderAnAddressSpaceCapTheExportSaysMemoryRanOut)
{
    if (test::addressSanitizerLinked())
        GTEST_SKIP() << "the address sanitizer's allocator ends the program when memory runs out";
    settings.canvasSize = QSizeF(1920, 1080);
    const QString output = dir.file("big.mp4");
    int ranOut = 0;
    for (const rlim_t roomMb : {16, 96, 300}) {
        SCOPED_TRACE(roomMb);
        rlimit unlimited {};
        ASSERT_EQ(getrlimit(RLIMIT_AS, &unlimited), 0);
        std::ifstream statm("/proc/self/statm");
        rlim_t pages = 0;
        ASSERT_TRUE(statm >> pages);
        const rlimit capped {pages * rlim_t(sysconf(_SC_PAGESIZE)) + roomMb * 1024 * 1024, unlimited.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);
        exporter.exportMovie(recording, output, settings);
        const std::optional<bool> written = waitFinished();
        ASSERT_EQ(setrlimit(RLIMIT_AS, &unlimited), 0);
        ASSERT_TRUE(written.has_value());
        if (*written)
            continue;
        ++ranOut;
        EXPECT_TRUE(exporter.errorMessage().value_or("").startsWith("Not enough memory to export"))
            << exporter.errorMessage().value_or("").toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"recording.mp4"});
    }
    EXPECT_GT(ranOut, 0) << "no cap was tight enough";
}

// While alive: no room in the address space for a new thread's stack. glibc
// keeps the stacks of ended threads for new ones; threads are started and
// held until the system refuses one, so every stack kept is taken. The
// limit goes and the held threads end with this object.
class NoRoomForThreads {
public:
    NoRoomForThreads()
    {
        getrlimit(RLIMIT_AS, &unlimited_);
        std::ifstream statm("/proc/self/statm");
        rlim_t pages = 0;
        statm >> pages;
        // A megabyte for the small allocations of the step under test; a
        // stack takes eight.
        const rlimit capped {pages * rlim_t(sysconf(_SC_PAGESIZE)) + 1024 * 1024, unlimited_.rlim_max};
        held_.reserve(256);
        if (setrlimit(RLIMIT_AS, &capped) != 0)
            return;
        const std::shared_future<void> released = release_.get_future().share();
        while (!refused_ && held_.size() < held_.capacity()) {
            try {
                held_.emplace_back([released] { released.wait(); });
            } catch (const std::system_error&) {
                refused_ = true;
            }
        }
    }
    ~NoRoomForThreads()
    {
        setrlimit(RLIMIT_AS, &unlimited_);
        release_.set_value();
        for (std::thread& thread : held_)
            thread.join();
    }
    bool refused() const { return refused_; }

private:
    rlimit unlimited_ {};
    std::promise<void> release_;
    std::vector<std::thread> held_;
    bool refused_ = false;
};

// Whether a thread the exporter started (a QThread made from a function)
// still exists: once it has gone, the stack it leaves to glibc is kept.
bool exportThreadsRun()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("QThreadCreate"))
            return true;
    }
    return false;
}

// An export whose worker thread the system refuses (no room for its stack)
// ends as a failure that says so, whichever stage could not start: a
// movie's, a GIF's movie or the GIF itself. It writes nothing and leaves
// nothing behind, and the next export runs.
TEST_F(VideoExporterTest, AnExportWhoseThreadCannotStartFailsAndSaysWhy)
{
    if (test::addressSanitizerLinked())
        GTEST_SKIP() << "the address sanitizer's allocator ends the program when memory runs out";
    enum class Refused { Movie, GifsMovie, Gif };
    for (const Refused refused : {Refused::Movie, Refused::GifsMovie, Refused::Gif}) {
        SCOPED_TRACE(int(refused));
        const QString output = dir.file(refused == Refused::Movie ? "out.mp4" : "out.gif");
        exportingChanges.clear();
        std::optional<NoRoomForThreads> noRoom;
        bool threadRefused = false;
        const auto endNoRoom = [&] {
            threadRefused = noRoom && noRoom->refused();
            noRoom.reset();
        };
        // The GIF's own thread starts right after that stage announces
        // itself, which the movie stage's thread has just made way for.
        auto connection = QObject::connect(&exporter, &VideoExporter::isExportingChanged, [&](bool exporting) {
            if (refused != Refused::Gif || !exporting || exportingChanges.size() != 3)
                return;
            ASSERT_TRUE(test::waitUntil([] { return !exportThreadsRun(); }));
            noRoom.emplace();
            QMetaObject::invokeMethod(qApp, endNoRoom, Qt::QueuedConnection);
        });
        if (refused != Refused::Gif) {
            ASSERT_TRUE(test::waitUntil([] { return !exportThreadsRun(); }));
            noRoom.emplace();
        }
        if (refused == Refused::Movie)
            exporter.exportMovie(recording, output, settings);
        else
            exporter.exportGif(recording, output, settings);
        if (refused != Refused::Gif)
            endNoRoom();
        const std::optional<bool> written = waitFinished();
        QObject::disconnect(connection);
        ASSERT_TRUE(threadRefused) << "the system started every thread";
        ASSERT_TRUE(written.has_value()) << "the export stays under way";
        EXPECT_FALSE(*written);
        EXPECT_FALSE(exporter.isExporting());
        EXPECT_EQ(exporter.errorMessage().value_or(""),
                  "Not enough memory to export: Could not start the export's threads. Close other apps, or export "
                  "at a smaller size, and try again.");
        EXPECT_EQ(exportingChanges.size(), refused == Refused::Gif ? 4u : 2u);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"recording.mp4"});
        EXPECT_TRUE(gifWorkFiles().isEmpty());
    }
    exporter.exportGif(recording, dir.file("out.gif"), settings);
    EXPECT_EQ(waitFinished(), true) << exporter.errorMessage().value_or("").toStdString();
    EXPECT_FALSE(exporter.errorMessage());
}

} // namespace
} // namespace ostrel
