// The screen recorder on a private Xvfb: a known scene recorded as a display,
// an area and a covered window, read back from the movie and the metadata.

#include "xdisplay/PrivateXvfb.h"

#include "capture/CaptureTestSupport.h"
#include "capture/KilledChild.h"
#include "capture/MovieProbe.h"
#include "capture/ScreenRecorder.h"
#include "capture/TmpfsMount.h"
#include "common/EventLoopWait.h"
#include "common/TempDir.h"
#include "platform/media/EmptyStream.h"
#include "platform/media/MovieWriter.h"
#include "storage/RecordingStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

using namespace ostrel;
using ostrel::test::MovieProbe;
using ostrel::test::PrivateXvfb;
namespace xkey = ostrel::test::xkey;
using ostrel::test::waitUntil;

namespace {

constexpr uint32_t kWhite = 0xffffff, kBlue = 0x0000ff, kRed = 0xff0000, kGreen = 0x00ff00, kGrey = 0x808080,
                   kYellow = 0xffff00;

bool await(const QFuture<void>& future)
{
    return waitUntil([&] { return future.isFinished(); });
}

bool shownNear(uint32_t actual, uint32_t expected)
{
    return test::coloursNear(actual, expected, 16);
}

QStringList unsavedFiles()
{
    return QDir(RecordingStore::unsavedDirectory()).entryList(QDir::Files);
}

class ScreenRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb.ok()) << xvfb.problem();
        desktop = xvfb.createWindow({0, 0, 640, 480}, kWhite);
        xvfb.setDesktopType(desktop);
        blue = xvfb.createWindow({100, 100, 200, 150}, kBlue);
        own = xvfb.createWindow({150, 120, 100, 50}, kRed, {.pid = uint32_t(::getpid())});  // a capture bar
        target = xvfb.createWindow({400, 300, 120, 80}, kGreen);
        xvfb.createWindow({380, 280, 200, 150}, kGrey);  // covers the target
        recorder.onFinish = [this](const QString& path) { finished.push_back(path); };
        ASSERT_TRUE(await(recorder.refreshDisplays()));
        ASSERT_EQ(recorder.availableDisplays().size(), 1u);
        displayID = recorder.availableDisplays().front().id;
        EXPECT_EQ(recorder.selectedDisplayID(), displayID);
    }

    void TearDown() override
    {
        for (const QString& name : unsavedFiles())
            QFile::remove(QDir(RecordingStore::unsavedDirectory()).filePath(name));
    }

    QString record(const CaptureTarget& target, int milliseconds, const std::function<void()>& during = {})
    {
        EXPECT_TRUE(await(recorder.start(target)));
        const QString path = recorder.currentPath();
        EXPECT_FALSE(path.isEmpty()) << recorder.lastError().value_or("").toStdString();
        EXPECT_TRUE(recorder.isRecording());
        if (during)
            during();
        test::runEventsFor(milliseconds);
        EXPECT_TRUE(await(recorder.stop(false)));
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_TRUE(recorder.currentPath().isEmpty());
        return path;
    }

    PrivateXvfb xvfb{640, 480};
    xcb_window_t desktop = 0, blue = 0, own = 0, target = 0;
    ScreenRecorder recorder;
    std::vector<QString> finished;
    uint32_t displayID = 0;
};

TEST_F(ScreenRecorderTest, RecordsADisplayWithoutOurWindowsAndWithThePointerAsData)
{
    const auto hand = xvfb.createWindow({0, 400, 60, 60}, kWhite);
    xvfb.setCursor(hand, 58);
    xvfb.moveTo({600, 20});
    const QString path = record(CaptureTarget{CaptureTarget::FullScreen{displayID}}, 0, [&] {
        ASSERT_TRUE(recorder.captureStartDate());
        test::runEventsFor(200);
        xvfb.moveTo({320, 240});
        test::runEventsFor(100);
        xvfb.click(1);
        test::runEventsFor(100);
        xvfb.click(3);
        xvfb.keyDown(xkey::ControlLeft);
        xvfb.tap(xkey::S);
        xvfb.keyUp(xkey::ControlLeft);
        test::runEventsFor(100);
        xvfb.moveTo({30, 430});  // the hand cursor
        test::runEventsFor(200);
        xvfb.moveTo({600, 20});
        recorder.setPendingCompanions({"x camera.mov", 0.25, "x audio.m4a", 0.5});
        // A loaded machine may let ticks go late; what matters here is that
        // the frames come, so wait for them rather than for the clock.
        EXPECT_TRUE(waitUntil([&] { return recorder.statistics().framesCaptured >= 120; }));
    });
    ASSERT_EQ(finished, std::vector<QString>{path});
    EXPECT_TRUE(path.startsWith(RecordingStore::unsavedDirectory()));
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("Ostrel "));

    auto probe = MovieProbe::read(path, {{200, 140}, {120, 110}, {50, 50}, {450, 320}}, {-1});
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.width, 640);
    EXPECT_EQ(probe.height, 480);
    EXPECT_GE(probe.frames.size(), 110u);  // 120 captured, about 2 s at 60 fps
    EXPECT_LE(probe.frames.size(), 200u);
    const auto& colours = probe.samples.at(0);
    ASSERT_EQ(colours.size(), 4u);
    EXPECT_TRUE(shownNear(colours[0], kBlue)) << "our own window is left out: " << std::hex << colours[0];
    EXPECT_TRUE(shownNear(colours[1], kBlue)) << std::hex << colours[1];
    EXPECT_TRUE(shownNear(colours[2], kWhite)) << std::hex << colours[2];
    EXPECT_TRUE(shownNear(colours[3], kGrey)) << std::hex << colours[3];

    auto meta = RecordingMetadata::read(test::metadataPath(path));
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->version, 2);
    EXPECT_EQ(meta->displayWidth, 640);
    EXPECT_EQ(meta->displayHeight, 480);
    EXPECT_EQ(meta->displayPointWidth, 640);
    EXPECT_EQ(meta->displayPointHeight, 480);
    EXPECT_GT(meta->moves.size(), 90u);
    ASSERT_EQ(meta->clicks.size(), 2u);
    EXPECT_EQ(meta->clicks[0], (Click{meta->clicks[0].t, 0.5, 0.5, "left"}));
    EXPECT_EQ(meta->clicks[1].button, "right");
    ASSERT_TRUE(meta->keys);
    ASSERT_EQ(meta->keys->size(), 1u);
    EXPECT_EQ(meta->keys->front().s, "Ctrl+S");
    ASSERT_TRUE(meta->cursorShapes);
    EXPECT_EQ(meta->cursorShapes->size(), 2u);
    ASSERT_TRUE(meta->cursorShapeFrames);
    EXPECT_EQ(meta->cursorShapeFrames->size(), 3u);
    EXPECT_EQ(meta->cameraFile, "x camera.mov");
    EXPECT_EQ(meta->cameraOffset, 0.25);
    EXPECT_EQ(meta->audioFile, "x audio.m4a");
    EXPECT_EQ(meta->audioOffset, 0.5);
    EXPECT_FALSE(meta->systemAudioFile);
    EXPECT_FALSE(meta->isDeviceRecording);
    EXPECT_EQ(recorder.pendingSystemAudioOffset(), 0.0);
    EXPECT_FALSE(recorder.pendingSystemAudioFile());
    EXPECT_GE(recorder.statistics().framesCaptured, 110);
}

TEST_F(ScreenRecorderTest, RecordsAnAreaAndAWindowsFrameWithWhatCoversIt)
{
    // The flow hands over an offset for every companion, a file only for
    // those recorded: neither here.
    const QString area = record(CaptureTarget{CaptureTarget::Region{displayID, QRectF(100, 100, 201.4, 150)}}, 800,
                                [&] { recorder.setPendingCompanions({std::nullopt, 0.0, std::nullopt, 0.0}); });
    auto probe = MovieProbe::read(area, {{10, 10}, {195, 140}}, {-1});
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.width, 200);  // 201 made even
    EXPECT_EQ(probe.height, 150);
    EXPECT_TRUE(shownNear(probe.samples.at(0).at(0), kBlue));
    auto meta = RecordingMetadata::read(test::metadataPath(area));
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->displayWidth, 200);
    EXPECT_EQ(meta->displayPointWidth, 201);
    EXPECT_EQ(meta->displayPointHeight, 150);
    EXPECT_FALSE(meta->cameraOffset) << "no offset without its file";
    EXPECT_FALSE(meta->audioOffset);

    // The target lies under a grey window: its frame on the display is grey.
    const QString window = record(CaptureTarget{CaptureTarget::Window{target}}, 800);
    probe = MovieProbe::read(window, {{5, 5}, {60, 40}, {115, 75}}, {0, -1});
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.width, 120);
    EXPECT_EQ(probe.height, 80);
    for (const auto& colours : probe.samples) {
        for (uint32_t colour : colours)
            EXPECT_TRUE(shownNear(colour, kGrey)) << "what is in front of the window: " << std::hex << colour;
    }
    meta = RecordingMetadata::read(test::metadataPath(window));
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->displayPointWidth, 120);
    EXPECT_EQ(finished.size(), 2u);
}

TEST_F(ScreenRecorderTest, AWindowRecordingKeepsTheFrameOfItsStart)
{
    const QRect start(20, 300, 100, 80);  // over the white desktop
    const auto mover = xvfb.createWindow(start, kYellow);
    auto capturedSoFar = [&] { return recorder.statistics().framesCaptured; };
    const QString path = record(CaptureTarget{CaptureTarget::Window{mover}}, 0, [&] {
        ASSERT_TRUE(waitUntil([&] { return capturedSoFar() >= 10; }));
        xvfb.move(mover, {500, 20});
        xvfb.moveTo({start.x() + 50, start.y() + 40});  // the middle of the start frame
        xvfb.click(1);
        const int64_t afterMove = capturedSoFar();
        ASSERT_TRUE(waitUntil([&] { return capturedSoFar() >= afterMove + 10; }));
        xvfb.destroy(mover);
        const int64_t afterClose = capturedSoFar();
        ASSERT_TRUE(waitUntil([&] { return capturedSoFar() >= afterClose + 10; }));
        EXPECT_TRUE(recorder.isRecording()) << "a closed window does not end the recording";
        EXPECT_FALSE(recorder.lastError());
    });
    ASSERT_EQ(finished, std::vector<QString>{path});
    auto probe = MovieProbe::read(path, {{50, 40}, {5, 5}}, {0, -1});
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.width, 100);
    EXPECT_EQ(probe.height, 80);
    for (uint32_t colour : probe.samples.at(0))
        EXPECT_TRUE(shownNear(colour, kYellow)) << "the window at the start: " << std::hex << colour;
    for (uint32_t colour : probe.samples.at(1))
        EXPECT_TRUE(shownNear(colour, kWhite)) << "the place it left, not the window: " << std::hex << colour;

    // The click hit the middle of the picture's frame, where the pointer was.
    auto meta = RecordingMetadata::read(test::metadataPath(path));
    ASSERT_TRUE(meta);
    ASSERT_EQ(meta->clicks.size(), 1u);
    EXPECT_DOUBLE_EQ(meta->clicks[0].x, 0.5);
    EXPECT_DOUBLE_EQ(meta->clicks[0].y, 0.5);
    EXPECT_EQ(meta->displayPointWidth, 100);
    EXPECT_EQ(meta->displayPointHeight, 80);
}

// Qt's raster painter splits large fills over the shared thread pool and
// waits for them on the main thread. A start or stop running meanwhile must
// not hold that pool's threads waiting for the main thread: with the pool
// as small as on a two-core machine that deadlocked.
TEST_F(ScreenRecorderTest, StartAndStopNeverHoldThePoolThePainterWaitsOn)
{
    QThreadPool* shared = QThreadPool::globalInstance();
    const int threads = shared->maxThreadCount();
    shared->setMaxThreadCount(1);
    const auto paintOnThePool = [shared] {
        QSemaphore done;
        shared->start([&done] { done.release(); });
        return done.tryAcquire(1, test::hangLimitMs()); // as the painter waits, without the event loop
    };
    auto started = recorder.start(CaptureTarget{CaptureTarget::FullScreen{displayID}});
    const bool paintedWhileStarting = paintOnThePool();
    const bool startFinished = await(started);
    auto stopped = recorder.stop(true);
    const bool paintedWhileStopping = paintOnThePool();
    const bool stopFinished = await(stopped);
    shared->setMaxThreadCount(threads);
    EXPECT_TRUE(paintedWhileStarting);
    EXPECT_TRUE(paintedWhileStopping);
    EXPECT_TRUE(startFinished && stopFinished);
    EXPECT_FALSE(recorder.isRecording());
}

TEST_F(ScreenRecorderTest, StartFailuresShowAsLastError)
{
    struct Case {
        CaptureTarget target;
        const char* error;
    };
    const Case cases[] = {
        {CaptureTarget{CaptureTarget::Region{displayID + 1000, QRectF(0, 0, 10, 10)}}, "Found no display to record."},
        {CaptureTarget{CaptureTarget::Window{0x7ffffff}}, "Could not find the window to record."},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(await(recorder.start(c.target)));
        EXPECT_EQ(recorder.lastError(), QString(c.error));
        EXPECT_TRUE(recorder.currentPath().isEmpty());
        EXPECT_FALSE(recorder.isRecording());
    }
    ASSERT_TRUE(await(recorder.start(CaptureTarget{CaptureTarget::Device{"video0"}})));
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_TRUE(unsavedFiles().isEmpty());

    // An unknown display for a whole-display target records the first one.
    ASSERT_TRUE(await(recorder.start(CaptureTarget{CaptureTarget::FullScreen{displayID + 1000}})));
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_FALSE(recorder.lastError());
    ASSERT_TRUE(await(recorder.stop(true)));
}

TEST_F(ScreenRecorderTest, StopsOnceDiscardsCleanlyAndIgnoresASecondStart)
{
    ASSERT_TRUE(await(recorder.stop(false)));  // nothing runs
    EXPECT_TRUE(finished.empty());
    EXPECT_TRUE(unsavedFiles().isEmpty());

    ASSERT_TRUE(await(recorder.start(CaptureTarget{CaptureTarget::FullScreen{displayID}})));
    const QString path = recorder.currentPath();
    test::runEventsFor(1100);  // a second start in the next second would name a new file
    ASSERT_TRUE(await(recorder.start(CaptureTarget{CaptureTarget::Window{target}})));
    EXPECT_EQ(recorder.currentPath(), path);
    EXPECT_EQ(unsavedFiles(), QStringList{QFileInfo(path).fileName()});

    auto discarding = recorder.stop(true);
    auto second = recorder.stop(false);  // while the first runs: nothing
    ASSERT_TRUE(await(second));
    ASSERT_TRUE(await(discarding));
    EXPECT_TRUE(finished.empty());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(test::metadataPath(path)));
    EXPECT_TRUE(unsavedFiles().isEmpty());
    EXPECT_FALSE(recorder.isRecording());
}

// Holds each stopped recording's movie back until the test lets it finish.
// Shared with the recorder's finisher threads, which may outlive the test body.
class MovieGate {
public:
    void finish(media::MovieWriter& writer)
    {
        std::unique_lock lock(mutex_);
        const int ticket = entered_++;
        wake_.wait(lock, [&] { return released_ > ticket; });
        lock.unlock();
        writer.finish();
        lock.lock();
        ++returned_;
    }
    void release(int count = 1)
    {
        {
            std::lock_guard lock(mutex_);
            released_ += count;
        }
        wake_.notify_all();
    }
    int entered() const { return read(entered_); }
    int returned() const { return read(returned_); }

private:
    int read(const int& field) const
    {
        std::lock_guard lock(mutex_);
        return field;
    }
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    int entered_ = 0;
    int released_ = 0;
    int returned_ = 0;
};

TEST_F(ScreenRecorderTest, AMovieThatNeverFinishesStillGetsItsMetadataAndCutsNoLaterStopShort)
{
    auto gate = std::make_shared<MovieGate>();
    recorder.setMovieFinisher([gate](media::MovieWriter& writer) { gate->finish(writer); });
    struct OpenAtEnd {  // a failed check must not leave a movie held forever
        std::shared_ptr<MovieGate> gate;
        ~OpenAtEnd() { gate->release(1000); }
    } openAtEnd{gate};
    auto recordSome = [&] {
        EXPECT_TRUE(await(recorder.start(CaptureTarget{CaptureTarget::FullScreen{displayID}})));
        const int64_t before = recorder.statistics().framesCaptured;
        EXPECT_TRUE(waitUntil([&] { return recorder.statistics().framesCaptured >= before + 10; }));
        return recorder.currentPath();
    };

    // The first movie never reports its end: stop gives up waiting after
    // about 3 s and still writes the metadata and hands the movie over.
    const QString first = recordSome();
    ASSERT_FALSE(first.isEmpty());
    QElapsedTimer stopping;
    stopping.start();
    ASSERT_TRUE(await(recorder.stop(false)));
    EXPECT_GE(stopping.elapsed(), 2900);
    EXPECT_EQ(gate->entered(), 1);
    EXPECT_EQ(gate->returned(), 0) << "the movie is still held";
    EXPECT_TRUE(RecordingMetadata::read(test::metadataPath(first)));
    EXPECT_EQ(finished, std::vector<QString>{first});
    EXPECT_FALSE(recorder.isRecording());

    // A second recording starts while the first movie is still held; when
    // that movie ends during the second stop, the second stop goes on
    // waiting for its own movie.
    const QString second = recordSome();
    ASSERT_FALSE(second.isEmpty());
    ASSERT_NE(second, first);
    auto secondStop = recorder.stop(false);
    ASSERT_TRUE(waitUntil([&] { return gate->entered() == 2; }));
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return gate->returned() == 1; }));
    EXPECT_FALSE(waitUntil([&] { return secondStop.isFinished() || QFile::exists(test::metadataPath(second)); }, 300))
        << "the first movie's end ended the second stop's wait";
    gate->release();
    ASSERT_TRUE(await(secondStop));
    EXPECT_EQ(gate->returned(), 2);
    EXPECT_EQ(finished, (std::vector<QString>{first, second}));
    for (const QString& path : {first, second}) {
        auto probe = MovieProbe::read(path);
        EXPECT_TRUE(probe.opened) << path.toStdString();
        EXPECT_GE(probe.frames.size(), 10u) << path.toStdString();
    }
}

// An encoder still draining a backlog (a busy machine) is waited for past
// 3 s as long as it makes progress: the movie handed over is complete, not
// one whose end was never written.
TEST_F(ScreenRecorderTest, AMovieStillBeingWrittenIsWaitedForToItsEnd)
{
    auto added = std::make_shared<std::atomic<int>>(0);
    recorder.setMovieFinisher([added](media::MovieWriter& writer) {
        // A slow encoder: pictures keep reaching the file for 4 s.
        const std::vector<uint8_t> grey(std::size_t(640) * 480 * 4, 0x80);
        for (int64_t i = 0; i < 10; ++i) {
            if (media::MovieWriter::Buffer* buffer = writer.acquire()) {
                if (writer.fill(buffer, grey.data(), 640 * 4)) {
                    writer.submit(buffer, 10000 + i);
                    ++*added;
                } else {
                    writer.release(buffer);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        }
        writer.finish();
    });
    ASSERT_TRUE(await(recorder.start(CaptureTarget{CaptureTarget::FullScreen{displayID}})));
    const QString path = recorder.currentPath();
    ASSERT_TRUE(waitUntil([&] { return recorder.statistics().framesCaptured >= 10; }));
    auto stopping = recorder.stop(false);
    ASSERT_TRUE(waitUntil([&] { return stopping.isFinished(); }));
    EXPECT_EQ(finished, std::vector<QString>{path});
    EXPECT_EQ(added->load(), 10);
    const auto probe = MovieProbe::read(path);
    ASSERT_TRUE(probe.opened);
    EXPECT_GE(probe.frames.size(), 20u) << "the movie holds the pictures written after 3 s";
}

TEST_F(ScreenRecorderTest, ARemovedDisplayEndsTheRecording)
{
    // A second, virtual monitor over the left half of the screen. (libxcb's
    // own SetMonitor request is sent malformed, so the xrandr tool makes it.)
    if (QProcess::execute("xrandr", {"--version"}) != 0)
        GTEST_SKIP() << "xrandr is not installed";
    ASSERT_EQ(QProcess::execute("xrandr", {"--setmonitor", "OSTREL-LEFT", "320/80x480/120+0+0", "none"}), 0);
    ASSERT_TRUE(await(recorder.refreshDisplays()));
    ASSERT_EQ(recorder.availableDisplays().size(), 2u);
    const auto left = std::find_if(recorder.availableDisplays().begin(), recorder.availableDisplays().end(),
                                   [](const x11::DisplayInfo& d) { return d.name == "OSTREL-LEFT"; });
    ASSERT_NE(left, recorder.availableDisplays().end());

    ASSERT_TRUE(await(recorder.start(CaptureTarget{CaptureTarget::FullScreen{left->id}})));
    const QString path = recorder.currentPath();
    // Pictures handed to the writer before the display goes are all kept.
    ASSERT_TRUE(waitUntil([&] { return recorder.statistics().framesCaptured >= 20; }));
    ASSERT_EQ(QProcess::execute("xrandr", {"--delmonitor", "OSTREL-LEFT"}), 0);
    EXPECT_TRUE(waitUntil([&] { return !recorder.isRecording(); }));
    EXPECT_EQ(recorder.lastError(), QString("The display being recorded was disconnected."));
    ASSERT_TRUE(await(recorder.stop(false)));
    auto probe = MovieProbe::read(path);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.width, 320);
    EXPECT_GE(probe.frames.size(), 20u);
}

// The screen shrinks under a display recording (the user picks a smaller
// size in the display settings): the recording goes on at the movie's size
// with what the screen still shows in place, black where it no longer
// reaches, never a picture frozen at the change; the user is told at once.
// Grown back, the whole screen is recorded again.
TEST_F(ScreenRecorderTest, AScreenThatChangesSizeIsRecordedOnAndTold)
{
    QStringList told;
    QObject::connect(&recorder, &ScreenRecorder::noticed, [&](const QString& text) { told.append(text); });
    const auto capturedSoFar = [&] { return recorder.statistics().framesCaptured; };
    const auto recordOn = [&](int64_t pictures) {
        const int64_t from = capturedSoFar();
        return waitUntil([&] { return capturedSoFar() >= from + pictures; });
    };
    ASSERT_TRUE(await(recorder.start(CaptureTarget{CaptureTarget::FullScreen{displayID}})));
    const QString path = recorder.currentPath();
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(recordOn(10));

    ASSERT_TRUE(xvfb.setScreenSize({320, 240})) << "the server refused the smaller size";
    ASSERT_TRUE(waitUntil([&] { return !told.isEmpty(); })) << "the change is told";
    EXPECT_EQ(told, QStringList{QString::fromUtf8("The display is now 320 \u00d7 240 pixels. The part of the recording "
                                                  "it no longer covers is black.")});
    xvfb.setColour(blue, kYellow);  // after the change: a frozen picture would keep it blue
    xvfb.sync();
    ASSERT_TRUE(recordOn(15));
    EXPECT_TRUE(recorder.isRecording());
    // The movie's pictures are the ones captured, in order: this one came
    // after the new colour and before the screen grew back.
    const int shrunkPicture = int(capturedSoFar()) - 2;

    ASSERT_TRUE(xvfb.setScreenSize({640, 480}));
    xvfb.setColour(blue, kRed);
    xvfb.sync();
    ASSERT_TRUE(recordOn(15));
    ASSERT_TRUE(await(recorder.stop(false)));
    EXPECT_EQ(told.size(), 1) << "growing loses nothing: " << told.join(" | ").toStdString();
    const auto probe = MovieProbe::read(path, {{120, 200}, {500, 400}}, {shrunkPicture, -1});
    ASSERT_TRUE(probe.opened && probe.samples.size() == 2u);
    EXPECT_EQ(QSize(probe.width, probe.height), QSize(640, 480)) << "the movie keeps its size";
    EXPECT_TRUE(shownNear(probe.samples[0][0], kYellow)) << "the picture froze: " << std::hex << probe.samples[0][0];
    EXPECT_TRUE(shownNear(probe.samples[0][1], 0)) << std::hex << probe.samples[0][1];
    EXPECT_TRUE(shownNear(probe.samples[1][0], kRed)) << std::hex << probe.samples[1][0];
    EXPECT_TRUE(shownNear(probe.samples[1][1], kGrey)) << "the whole screen is back: " << std::hex
                                                       << probe.samples[1][1];
}

TEST_F(ScreenRecorderTest, AFullDiskEndsTheRecordingWithAClearError)
{
    test::TmpfsMount disk(RecordingStore::unsavedDirectory(), 700);
    if (!disk.ok())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    // Noise does not compress: every keyframe costs a few hundred kilobytes.
    const auto noise = xvfb.createWindow({0, 0, 640, 480}, 0);
    std::mt19937 random(3);
    std::vector<uint32_t> strip(640 * 40);
    xcb_gcontext_t gc = xcb_generate_id(xvfb.connection());
    xcb_create_gc(xvfb.connection(), gc, noise, 0, nullptr);
    for (int y = 0; y < 480; y += 40) {
        for (auto& pixel : strip)
            pixel = random();
        xcb_put_image(xvfb.connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, noise, gc, 640, 40, 0, int16_t(y), 0, 24,
                      uint32_t(strip.size() * 4), reinterpret_cast<const uint8_t*>(strip.data()));
    }
    xvfb.sync();

    ASSERT_TRUE(await(recorder.start(CaptureTarget{CaptureTarget::FullScreen{displayID}})));
    const QString path = recorder.currentPath();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !recorder.isRecording(); }));
    EXPECT_EQ(recorder.lastError(), QString("Recording failed: Could not write the movie: No space left on device"));
    ASSERT_TRUE(await(recorder.stop(false)));
    // The metadata had its room kept from the start: it is written whole.
    EXPECT_EQ(recorder.lastError(), QString("Recording failed: Could not write the movie: No space left on device"));
    const auto meta = RecordingMetadata::read(test::metadataPath(path));
    ASSERT_TRUE(meta) << "the metadata of a recording that filled the disk";
    EXPECT_FALSE(meta->moves.empty());
    EXPECT_EQ(finished, std::vector<QString>{path});
    auto probe = MovieProbe::read(path);
    ASSERT_TRUE(probe.opened) << "what was written stays readable";
    EXPECT_GE(probe.frames.size(), 1u);
}

// A start the full disk refuses leaves nothing in the unsaved folder: no
// empty movie that would show as a recording.
TEST_F(ScreenRecorderTest, AStartOnAFullDiskLeavesNothing)
{
    test::TmpfsMount disk(RecordingStore::unsavedDirectory(), 64);
    if (!disk.ok())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(await(recorder.start(CaptureTarget{CaptureTarget::FullScreen{displayID}})));
    EXPECT_TRUE(recorder.currentPath().isEmpty());
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(recorder.lastError(), QString("Could not write the movie: No space left on device"));
    EXPECT_EQ(unsavedFiles(), QStringList{"filler"});
    ASSERT_TRUE(await(recorder.stop(false)));
    EXPECT_TRUE(finished.empty());
}

// A link planted at the metadata file's name is not written through: the
// file it points to keeps its bytes and its mode, and the user hears why.
TEST_F(ScreenRecorderTest, MetadataIsNeverWrittenThroughALinkAtItsName)
{
    test::TempDir elsewhere;
    const QString victim = elsewhere.write("victim.txt", "keep");
    ASSERT_TRUE(QFile::setPermissions(victim, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(await(recorder.start(CaptureTarget{CaptureTarget::FullScreen{displayID}})));
    const QString path = recorder.currentPath();
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(QFile::link(victim, test::metadataPath(path)));
    ASSERT_TRUE(await(recorder.stop(false)));

    EXPECT_EQ(recorder.lastError(), QString("Could not save metadata: Too many levels of symbolic links"));
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep");
    EXPECT_EQ(test::modeOf(victim), "644");
    EXPECT_EQ(finished, std::vector<QString>{path}) << "the movie is still handed over";
    EXPECT_EQ(test::modeOf(path), "600");
}

// Run in a child process by the test below, which kills it mid-recording.
TEST(ScreenRecorderChild, RecordsUntilKilled)
{
    const QString folder = qEnvironmentVariable("OSTREL_RECORDER_CHILD");
    if (folder.isEmpty())
        GTEST_SKIP() << "only run by AKilledRecordingStaysPlayable";
    ::setenv("XDG_DATA_HOME", folder.toUtf8().constData(), 1);
    ScreenRecorder recorder;
    ASSERT_TRUE(await(recorder.refreshDisplays()));
    // A window that moves and changes colour every tick, when asked for: a
    // screen that never stands still.
    std::optional<test::XTestClient> painter;
    QTimer changes;
    if (qEnvironmentVariableIsSet("OSTREL_RECORDER_CHILD_CHANGES")) {
        painter.emplace();
        ASSERT_TRUE(painter->ok());
        const xcb_window_t moving = painter->createWindow({0, 0, 200, 200}, kYellow);
        // The count lives in the slot: the timer outlasts this block.
        QObject::connect(&changes, &QTimer::timeout, [&painter, moving, tick = 0]() mutable {
            ++tick;
            painter->move(moving, {(tick * 7) % 440, (tick * 5) % 280});
            painter->setColour(moving, uint32_t(tick * 0x2f1d3b) & 0xffffff);
            painter->sync();
        });
        changes.start(16);
    }
    ASSERT_TRUE(await(recorder.start(CaptureTarget{CaptureTarget::FullScreen{*recorder.selectedDisplayID()}})));
    ASSERT_FALSE(recorder.currentPath().isEmpty());
    ASSERT_TRUE(recorder.captureStartDate());
    // The start's wall-clock time, for the parent to tell what was lost.
    QFile started(folder + "/started.part");
    ASSERT_TRUE(started.open(QIODevice::WriteOnly));
    started.write(QByteArray::number(recorder.captureStartDate()->toMSecsSinceEpoch()));
    started.close();
    ASSERT_TRUE(started.rename(folder + "/started"));
    test::runEventsFor(60000);
}

// Killed at any moment, a recording plays to its last complete picture: on a
// still screen early on (before its first fragment may be on disk), on a
// changing one, and with its encoder starved (the recorder held to one CPU
// that busy loops share). What it holds starts with a key frame and decodes
// whole; a movie killed before its first picture reached the disk is one the
// player and the export recognise and report as holding no pictures. How
// many seconds a kill loses is the capture benchmark's to measure.
TEST_F(ScreenRecorderTest, AKilledRecordingPlaysToItsLastCompletePicture)
{
    struct Kill {
        bool changing;
        bool starved;
        int afterMs;
    };
    const Kill kills[] = {{false, false, 700}, {true, false, 2500}, {true, true, 1500}};
    const std::vector<int> cpus = test::allowedCpus();
    ASSERT_FALSE(cpus.empty());
    int round = 0;
    for (const Kill& kill : kills) {
        const std::string what = std::string(kill.changing ? "changing" : "still") + " screen"
            + (kill.starved ? ", starved encoder" : "") + ", killed " + std::to_string(kill.afterMs)
            + " ms after the start";
        SCOPED_TRACE(what);
        const QString folder = QDir::tempPath() + QStringLiteral("/killed-recording-%1").arg(++round);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        if (kill.changing)
            qputenv("OSTREL_RECORDER_CHILD_CHANGES", "1");
        std::optional<test::BusyCpu> busy;
        test::KillOptions options;
        if (kill.starved) {
            options.cpu = cpus.back();
            busy.emplace(cpus.back(), 5);
        }
        const bool ran = test::runChildThenKill("ScreenRecorderChild.*", "OSTREL_RECORDER_CHILD", folder,
                                                folder + "/started", kill.afterMs, options);
        busy.reset();
        qunsetenv("OSTREL_RECORDER_CHILD_CHANGES");
        ASSERT_TRUE(ran);
        ASSERT_TRUE(QFile::exists(folder + "/started")) << "the child's recording did not start";
        const QDir unsaved(folder + "/Ostrel/Unsaved");
        const QStringList movies = unsaved.entryList({"*.mov"}, QDir::Files);
        ASSERT_EQ(movies.size(), 1);
        const QString path = unsaved.filePath(movies.front());
        const auto probe = MovieProbe::read(path);
        ASSERT_TRUE(probe.opened) << "what was written still opens";
        std::printf("killed recording: %s: %zu pictures kept\n", what.c_str(), probe.frames.size());
        if (probe.frames.empty()) {
            EXPECT_EQ(media::missingPictures(path), media::MissingPictures::samples)
                << "a movie without pictures is told apart";
        } else {
            EXPECT_FALSE(media::missingPictures(path).has_value());
            EXPECT_TRUE(probe.frames.front().keyframe) << "it starts with a key frame";
            EXPECT_EQ(probe.decodeErrors, 0);
            EXPECT_EQ(int(probe.frames.size()), probe.packets) << "every picture on disk decodes";
            for (std::size_t i = 1; i < probe.frames.size(); ++i)
                ASSERT_GT(probe.frames[i].seconds, probe.frames[i - 1].seconds) << "picture " << i;
        }
        QDir(folder).removeRecursively();
    }
}

TEST_F(ScreenRecorderTest, AKilledRecordingStaysPlayable)
{
    const QString folder = QDir::tempPath() + "/killed-recording";
    QDir().mkpath(folder);
    const QDir unsaved(folder + "/Ostrel/Unsaved");
    const auto moviePath = [&] {
        const QStringList movies = unsaved.entryList({"*.mov"}, QDir::Files);
        return movies.size() == 1 ? unsaved.filePath(movies.front()) : QString();
    };
    // Killed 3 s in, once a second of pictures is on disk: how much a kill
    // loses on a loaded machine is the capture benchmark's to measure; this
    // one checks that what was written still plays.
    test::KillOptions options;
    options.killWhen = [&] {
        const QString path = moviePath();
        return !path.isEmpty() && MovieProbe::read(path).frames.size() >= 60;
    };
    ASSERT_TRUE(test::runChildThenKill("ScreenRecorderChild.*", "OSTREL_RECORDER_CHILD", folder, folder + "/started",
                                       3000, options));
    ASSERT_FALSE(moviePath().isEmpty());
    auto probe = MovieProbe::read(moviePath(), {{120, 110}}, {-1});
    ASSERT_TRUE(probe.opened);
    EXPECT_GE(probe.frames.size(), 60u) << "a second written before the kill still plays after it";
    EXPECT_TRUE(shownNear(probe.samples.at(0).at(0), kBlue));
    QDir(folder).removeRecursively();
}

} // namespace
