#include "capture/CameraRecorder.h"

#include "CaptureTestSupport.h"
#include "MediaProbe.h"
#include "common/TempDir.h"
#include "platform/desktop/AppSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

const QString kCameraID = QStringLiteral("test-camera");

class CameraRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppSettings::remove("cameraDeviceID");
        AppSettings::remove("cameraPreview");
    }

    // A recorder whose only camera is a lavfi test picture.
    std::unique_ptr<CameraRecorder> makeRecorder(const QString& graph = "testsrc2=size=320x240:rate=30",
                                                 PermissionStatus permission = PermissionStatus::Authorized)
    {
        CompanionRecorder::Backend backend;
        backend.listDevices = [graph] { return media::DeviceList{test::lavfiDevice(kCameraID, graph)}; };
        backend.permission = [permission](const media::DeviceInfo&) { return permission; };
        backend.requestAccess = [this](const media::DeviceInfo&, std::function<void(bool)> answer) {
            ++prompts;
            answer(grant);
        };
        auto recorder = std::make_unique<CameraRecorder>(backend);
        recorder->refreshDevices();
        return recorder;
    }

    static bool stopAndWait(CompanionRecorder& recorder)
    {
        bool done = false;
        recorder.stopRecording([&done] { done = true; });
        return test::waitUntil([&done] { return done; });
    }

    test::TempDir dir;
    int prompts = 0;
    bool grant = true;
};

} // namespace

TEST_F(CameraRecorderTest, RecordsTheCameraBesideTheScreenWithItsFirstFrameDate)
{
    test::LogCatcher log;
    auto recorder = makeRecorder();
    const QDateTime armed = QDateTime::currentDateTime();
    recorder->select(kCameraID);
    EXPECT_EQ(AppSettings::value("cameraDeviceID").toString(), kCameraID);
    ASSERT_TRUE(recorder->isSessionRunning());
    ASSERT_TRUE(recorder->previewPanel());
    EXPECT_TRUE(recorder->previewPanel()->isVisible()); // "cameraPreview" never set: shown

    const QString path = dir.file("Ostrel 2024-03-05 14.07.09 camera.mov");
    dir.write("Ostrel 2024-03-05 14.07.09 camera.mov", "stale");
    recorder->startRecording(path);
    EXPECT_FALSE(QFile::exists(path)); // the old file is gone before anything is written
    EXPECT_EQ(recorder->currentPath(), path);
    EXPECT_FALSE(recorder->recordStartDate());
    ASSERT_TRUE(test::waitUntil([&] { return recorder->isRecording(); }));
    const QDateTime seenRecording = QDateTime::currentDateTime();
    // Recorded on until the movie's first fragment holds more than its first
    // picture, however slowly a loaded machine's source and encoder go (the
    // file is read again only when it has grown).
    qint64 probedSize = -1;
    ASSERT_TRUE(test::waitUntil([&] {
        const qint64 size = QFileInfo(path).size();
        if (size == probedSize)
            return false;
        probedSize = size;
        const auto sofar = test::probeVideo(path);
        return sofar && sofar->frames >= 2;
    }));
    ASSERT_TRUE(stopAndWait(*recorder));
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(recorder->currentPath());
    ASSERT_TRUE(recorder->recordStartDate());
    // The first frame written is dated by its capture; a source running behind on a loaded
    // machine hands over pictures dated some way before the start (the camera's offset from
    // the screen follows that date), but never one from before the camera was started.
    EXPECT_GE(armed.msecsTo(*recorder->recordStartDate()), -1);
    // It is the picture's own date, so it precedes the moment recording was seen.
    EXPECT_LE(*recorder->recordStartDate(), seenRecording);

    const auto movie = test::probeVideo(path);
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->codec, "h264");
    EXPECT_EQ(movie->width, 320);
    EXPECT_EQ(movie->height, 240);
    // The recording went on past its first picture, at the source's rate.
    EXPECT_GE(movie->frames, 2);
    EXPECT_NEAR(movie->frames, movie->lastFrameSeconds * 30 + 1, 2); // none lost, none doubled
    EXPECT_DOUBLE_EQ(movie->firstFrameSeconds, 0);
    EXPECT_EQ(test::modeOf(path), "600") << "recordings are private";
    EXPECT_TRUE(log.lines.contains("camera: startRecording → Ostrel 2024-03-05 14.07.09 camera.mov"));
    EXPECT_TRUE(log.lines.contains("camera: first frame written"));
    EXPECT_TRUE(log.lines.contains("camera: stop — file ready"));

    recorder->disarm();
    EXPECT_FALSE(recorder->isSessionRunning());
    EXPECT_FALSE(recorder->previewPanel()->isVisible());
}

TEST_F(CameraRecorderTest, ASecondStopWhileOneRunsDoesNothingMore)
{
    test::LogCatcher log;
    auto recorder = makeRecorder();
    recorder->select(kCameraID);
    recorder->startRecording(dir.file("x camera.mov"));
    ASSERT_TRUE(test::waitUntil([&] { return recorder->isRecording(); }));
    int finished = 0;
    recorder->stopRecording([&] { ++finished; });
    recorder->stopRecording([&] { ++finished; });
    ASSERT_TRUE(test::waitUntil([&] { return finished == 2; }));
    test::runEventsFor(100);
    EXPECT_EQ(log.count("camera: stop — file ready"), 1);
    EXPECT_EQ(log.count("camera: stop — file MISSING"), 0);
    EXPECT_TRUE(test::probeVideo(dir.file("x camera.mov")));
    // Stopped: a further stop returns at once, with no log line.
    bool done = false;
    recorder->stopRecording([&] { done = true; });
    EXPECT_TRUE(done);
}

TEST_F(CameraRecorderTest, StopAndDiscardEdges)
{
    test::LogCatcher log;
    auto recorder = makeRecorder();
    // Before any start: nothing, not even a log line.
    bool done = false;
    recorder->stopRecording([&] { done = true; });
    EXPECT_TRUE(done);
    // Without a selected camera the start is refused.
    recorder->startRecording(dir.file("none camera.mov"));
    EXPECT_FALSE(recorder->currentPath());
    QCoreApplication::processEvents();
    EXPECT_EQ(log.lines, QStringList({"camera: start aborted — no device"}));

    // Started, but no frame ever reaches the writer (not armed): MISSING.
    recorder->select(kCameraID);
    recorder->disarm();
    log.lines.clear();
    recorder->startRecording(dir.file("y camera.mov"));
    ASSERT_TRUE(stopAndWait(*recorder));
    EXPECT_TRUE(log.lines.contains("camera: finalize skipped — status -1"));
    EXPECT_TRUE(log.lines.contains("camera: stop — file MISSING"));
    EXPECT_FALSE(recorder->recordStartDate());

    // Discarding deletes the file it stopped.
    recorder->arm();
    const QString path = dir.file("z camera.mov");
    recorder->startRecording(path);
    ASSERT_TRUE(test::waitUntil([&] { return recorder->isRecording(); }));
    done = false;
    recorder->discardRecording([&] { done = true; });
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(recorder->currentPath());
}

TEST_F(CameraRecorderTest, ChoiceAndAccess)
{
    // A stored camera that is gone is forgotten; nothing is chosen instead.
    AppSettings::setValue("cameraDeviceID", "unplugged");
    {
        auto recorder = makeRecorder();
        EXPECT_FALSE(recorder->selectedDeviceID());
        EXPECT_FALSE(AppSettings::contains("cameraDeviceID"));
        EXPECT_FALSE(recorder->isSessionRunning());
        recorder->arm(); // without a selection: nothing
        EXPECT_FALSE(recorder->isSessionRunning());
    }
    // Refused access forgets the choice and says so.
    {
        auto recorder = makeRecorder("testsrc2", PermissionStatus::Denied);
        recorder->select(kCameraID);
        EXPECT_FALSE(recorder->selectedDeviceID());
        EXPECT_FALSE(AppSettings::contains("cameraDeviceID"));
        EXPECT_TRUE(recorder->permissionDenied());
        EXPECT_FALSE(recorder->isSessionRunning());
        recorder->select(std::nullopt);
        EXPECT_FALSE(recorder->permissionDenied());
    }
    // Not yet determined: the question is asked; a yes arms, a no refuses.
    {
        auto recorder = makeRecorder("testsrc2", PermissionStatus::NotDetermined);
        recorder->select(kCameraID);
        EXPECT_EQ(prompts, 1);
        ASSERT_TRUE(test::waitUntil([&] { return recorder->isSessionRunning(); }));
        grant = false;
        recorder->select(kCameraID);
        ASSERT_TRUE(test::waitUntil([&] { return recorder->permissionDenied(); }));
        EXPECT_FALSE(recorder->isSessionRunning());
        EXPECT_FALSE(AppSettings::contains("cameraDeviceID"));
    }
}

TEST_F(CameraRecorderTest, ThePreviewFollowsItsSetting)
{
    auto recorder = makeRecorder();
    recorder->setShowPreview(false);
    recorder->select(kCameraID);
    EXPECT_TRUE(!recorder->previewPanel() || !recorder->previewPanel()->isVisible());
    recorder->setShowPreview(true);
    ASSERT_TRUE(recorder->previewPanel());
    CameraPreviewPanel* panel = recorder->previewPanel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->size(), QSize(224, 126));
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(panel->property(CameraPreviewPanel::kExcludeFromCaptureProperty).toBool());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        EXPECT_EQ(panel->x() + panel->width(), area.right() + 1 - 24);
        EXPECT_EQ(panel->y() + panel->height(), area.bottom() + 1 - 24);
    }
    // The live picture reaches it.
    ASSERT_TRUE(test::waitUntil([&] { return panel->grab().toImage().pixelColor(112, 63) != QColor(Qt::black); }));
    recorder->setShowPreview(false);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(CameraRecorderTest, ACameraThatVanishesKeepsWhatWasWritten)
{
    auto recorder = makeRecorder("testsrc2=size=160x120:rate=30:duration=0.5");
    bool vanished = false;
    QObject::connect(recorder.get(), &CompanionRecorder::endedItself, [&] { vanished = true; });
    recorder->select(kCameraID);
    const QString path = dir.file("v camera.mov");
    recorder->startRecording(path);
    ASSERT_TRUE(test::waitUntil([&] { return recorder->isRecording(); }));
    ASSERT_TRUE(test::waitUntil([&] { return vanished; })) << "the recorder never saw its input end";
    ASSERT_TRUE(stopAndWait(*recorder));
    const auto movie = test::probeVideo(path);
    ASSERT_TRUE(movie);
    EXPECT_GT(movie->frames, 5);
    EXPECT_LE(movie->frames, 16);
}
