// The capture flow on the test display, driven through XTest as a person
// would: the bar, the overlay, the recording, the global stop key, and what
// ends up in the movie and its metadata.

#include "xdisplay/ClickUntil.h"
#include "xdisplay/DesktopPrograms.h"
#include "xdisplay/XTestClient.h"
#include "capture/MicrophoneRecorder.h"
#include "capture/MediaProbe.h"
#include "capture/MovieProbe.h"
#include "common/OwnAudioServer.h"
#include "common/HangLimit.h"
#include "common/EventLoopWait.h"
#include "common/PulseModule.h"
#include "capture/ScreenRecorder.h"
#include "capture/TmpfsMount.h"
#include "platform/media/EmptyStream.h"
#include "captureflow/BarButton.h"
#include "captureflow/CaptureBar.h"
#include "captureflow/CaptureFlowController.h"
#include "captureflow/CaptureSelectionController.h"
#include "captureflow/FloatingPanel.h"
#include "captureflow/LiveCaptureFlow.h"
#include "captureflow/RegionPanel.h"
#include "captureflow/SelectionView.h"
#include "captureflow/X11EscapeWatch.h"
#include "captureflow/X11StopKey.h"
#include "model/RecordingMetadata.h"
#include "platform/desktop/AppSettings.h"
#include "storage/RecordingStore.h"
#include "uikit/TooltipController.h"
#include "uikit/TooltipPanel.h"
#include "capture/CameraPreviewPanel.h"
#include "capture/CameraRecorder.h"
#include "capture/CaptureTestSupport.h"
#include "capture/DeviceRecorder.h"
#include "capture/DeviceSession.h"
#include "common/TempDir.h"
#include "ScreenPixels.h"

#include <QCoreApplication>
#include <QWindow>
#include <QApplication>
#include <QPushButton>
#include <QLineEdit>
#include <QLabel>
#include <QDialog>
#include <QMenu>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace ostrel {
namespace {

using test::XTestClient;
namespace xkey = test::xkey;
using test::waitUntil;
using test::centreOf;
using test::onScreenPixels;
using test::isNear;
using test::saveScreen;
using test::red;
using test::green;
using test::blue;

QString metadataPath(const QString& moviePath)
{
    const QFileInfo movie(moviePath);
    return movie.dir().filePath(movie.completeBaseName() + ".json");
}

// The recorder hands a movie over after waiting at most 3 s for it; on a
// loaded machine it may still be finishing then. Reads it once it decodes.
// Samples the last picture unless told which.
test::MovieProbe probeWhenReady(const QString& movie, const std::vector<std::pair<int, int>>& points,
                                std::vector<int> pictures = {-1})
{
    test::MovieProbe probe;
    waitUntil([&] {
        probe = test::MovieProbe::read(movie, points, pictures);
        return probe.opened && !probe.frames.empty() && !probe.samples.empty();
    });
    return probe;
}

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

class LiveFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!onX11())
            GTEST_SKIP() << "needs the test display";
        ASSERT_TRUE(driver.ok());
        AppSettings::setValue(QStringLiteral("recordingCountdown"), 0);
        const QSize screen = driver.screenSize();
        // A plain desktop under everything, so our windows would show if they leaked in.
        if (coverTheDesktop)
            desktop = driver.createWindow(QRect(QPoint(0, 0), screen), 0xffffff, {.title = "Desktop", .receivesInput = true});
        if (desktop)
            driver.lower(desktop);
        other = driver.createWindow(QRect(100, 100, 400, 300), 0x00c000, {.title = "Another program", .receivesInput = true});
        flow = std::make_unique<LiveCaptureFlow>(nullptr);
        flow->controller().openEditor = [this](const QString& path) { handedOff.push_back(path); };
    }

    void TearDown() override
    {
        flow.reset();
        AppSettings::remove(QStringLiteral("audioDeviceID"));
        AppSettings::remove(QStringLiteral("cameraDeviceID"));
        if (driver.ok()) {
            if (other)
                driver.destroy(other);
            if (desktop)
                driver.destroy(desktop);
        }
        const QDir unsaved(RecordingStore::unsavedDirectory());
        for (const QString& name : unsaved.entryList(QDir::Files))
            QFile::remove(unsaved.filePath(name));
    }

    CaptureFlowController& controller() { return flow->controller(); }

    void openBar()
    {
        controller().begin();
        ASSERT_TRUE(waitUntil([&] {
            return flow->panel().isVisible() && !flow->panel().isEntering()
                && flow->bar().modeButton(0)->isVisible();
        }));
    }

    // A fresh flow whose microphone is the audio server's source of that name.
    void useMicrophone(const QString& source)
    {
        flow.reset();
        AppSettings::setValue(QStringLiteral("audioDeviceID"), source);
        flow = std::make_unique<LiveCaptureFlow>(nullptr);
        flow->controller().openEditor = [this](const QString& path) { handedOff.push_back(path); };
    }

    // From the bar's display button to a recording of the display under way.
    void recordTheDisplay()
    {
        openBar();
        armWithClick(0, SelectionMode::Display);
        driver.click(QPoint(800, 700));
        ASSERT_TRUE(waitUntil([&] { return controller().isRecording(); }))
            << flow->screenRecorder().lastError().value_or(QString()).toStdString();
    }

    // Stop, as the bar's button does: the metadata of the movie handed over.
    auto stopAndReadMetadata(const QString& movie)
    {
        controller().stop();
        EXPECT_TRUE(waitUntil([&] { return !handedOff.empty() && !controller().isStopping(); }));
        EXPECT_EQ(handedOff, std::vector<QString>{movie});
        return RecordingMetadata::read(metadataPath(movie));
    }

    // Return on an overlay (Return on any confirms the area), once it has
    // the keyboard, until the recording gets under way: a press before that
    // goes to whichever window the display still gives it to. The region panel beside the area may take
    // the keyboard a moment after the overlay did (on a loaded machine, after
    // the test saw the overlay active); Return there only ends a field, so
    // it is typed again on the overlay, as a person would.
    void confirmOnTheOverlay()
    {
        auto started = [&] {
            return controller().isRecording() || controller().isStarting() || controller().countdownRemaining();
        };
        ASSERT_TRUE(waitUntil([&] {
            const auto& views = flow->selection().views();
            const xcb_window_t focused = driver.focused();
            const bool overlayHasKeys = std::any_of(views.begin(), views.end(), [&](SelectionView* overlay) {
                return overlay->isActiveWindow() && focused == xcb_window_t(overlay->winId());
            });
            if (!started() && overlayHasKeys) {
                driver.tap(xkey::Return);
                waitUntil(started, 3000);
            }
            return started();
        })) << "Return on the area's overlay never started the recording";
    }

    // Confirms the area, records it for a second and stops with the stop
    // key (the pointer stays where it is), until the movie is handed over.
    void recordTheAreaForASecond()
    {
        ASSERT_NO_FATAL_FAILURE(confirmOnTheOverlay());
        ASSERT_TRUE(waitUntil([&] { return controller().isRecording(); }))
            << flow->screenRecorder().lastError().value_or(QString()).toStdString();
        QElapsedTimer recording;
        recording.start();
        ASSERT_TRUE(waitUntil([&] { return recording.elapsed() >= 1000 && flow->bar().stopButton()->isVisible(); }));
        driver.pressStopKey();
        ASSERT_TRUE(waitUntil([&] { return !handedOff.empty() && !controller().isStopping(); }));
    }

    // Clicks a mode on the bar and waits for its overlay.
    void armWithClick(int modeIndex, SelectionMode expected)
    {
        driver.click(centreOf(flow->bar().modeButton(modeIndex)));
        ASSERT_TRUE(waitUntil([&] {
            return !flow->selection().views().empty() && flow->selection().views().front()->isVisible()
                && flow->selection().model().mode == expected;
        })) << "no overlay after the click";
    }

    // What a display recording holds where our windows were: each of them
    // over the screen at once (bar, area overlay, tooltip, camera preview),
    // recorded for a moment; its last picture's colours at the points named.
    struct OurWindowsRecorded {
        std::vector<QPoint> points;
        std::vector<uint32_t> colours;
        std::vector<const char*> names{"capture bar", "capture bar's corner", "overlay", "tooltip",
                                       "camera preview", "another program"};
    };

    void recordOurWindows(OurWindowsRecorded* recorded)
    {
        openBar();
        CaptureSelectionController overlay;
        overlay.begin(SelectionMode::Window, {}, [](std::optional<CaptureTarget>) {});
        TooltipPanel tip;
        tip.setContent(QStringLiteral("Display"), QStringLiteral("Ctrl+1"));
        tip.move(1200, 200);
        tip.show();
        DeviceSession idle(media::DeviceInput::Options{});  // the panel without pictures yet
        CameraPreviewPanel preview(&idle);
        preview.show();
        ASSERT_TRUE(waitUntil([&] {
            return tip.isVisible() && preview.isVisible() && !overlay.views().empty()
                && overlay.views().front()->isVisible();
        }));
        recorded->points = {flow->panel().mapToGlobal(flow->bar().capsule()->geometry().center()),
                            flow->panel().geometry().topLeft() + QPoint(4, 4), {50, 50}, tip.geometry().center(),
                            preview.geometry().center(), {300, 250}};

        ScreenRecorder& recorder = flow->screenRecorder();
        std::optional<QString> finished;
        recorder.onFinish = [&](const QString& path) { finished = path; };
        recorder.refreshDisplays();
        ASSERT_TRUE(waitUntil([&] { return !recorder.availableDisplays().empty(); }));
        auto started = recorder.start(CaptureTarget{CaptureTarget::FullScreen{recorder.availableDisplays().front().id}});
        ASSERT_TRUE(waitUntil([&] { return started.isFinished(); }));
        ASSERT_TRUE(recorder.isRecording()) << recorder.lastError().value_or(QString()).toStdString();
        QElapsedTimer timer;
        timer.start();
        waitUntil([&] { return timer.elapsed() >= 600; });
        auto stopped = recorder.stop(false);
        ASSERT_TRUE(waitUntil([&] { return stopped.isFinished() && finished.has_value(); }));
        overlay.cleanup();

        std::vector<std::pair<int, int>> at;
        for (const QPoint& point : recorded->points)
            at.emplace_back(point.x(), point.y());
        const auto probe = probeWhenReady(*finished, at);
        ASSERT_TRUE(probe.opened);
        ASSERT_EQ(probe.samples.size(), 1u);
        recorded->colours = probe.samples[0];
    }

    XTestClient driver;
    bool coverTheDesktop = true;
    xcb_window_t desktop = 0;
    xcb_window_t other = 0;
    std::unique_ptr<LiveCaptureFlow> flow;
    std::vector<QString> handedOff;
};

// The main road: display mode, two seconds of clicks and keys in another
// program, stopped with the global key while that program has the focus.
TEST_F(LiveFlowTest, RecordsADisplayAndStopsWithTheGlobalKeyOnce)
{
    openBar();
    armWithClick(0, SelectionMode::Display);
    driver.click(QPoint(800, 700));  // picks the display
    ASSERT_TRUE(waitUntil([&] { return controller().isRecording(); }))
        << flow->screenRecorder().lastError().value_or(QString()).toStdString();
    EXPECT_TRUE(flow->selection().views().empty()) << "the display overlay goes before recording";
    ASSERT_TRUE(waitUntil([&] { return flow->panel().isVisible() && flow->bar().row() == CaptureBar::Row::Recording; }));
    EXPECT_TRUE(flow->stopKey().isGrabbed());

    QElapsedTimer recording;
    recording.start();
    driver.focus(other);
    ASSERT_EQ(driver.focused(), other);
    driver.click(QPoint(300, 250));
    driver.keyDown(xkey::ControlLeft);
    driver.tap(xkey::S);
    driver.keyUp(xkey::ControlLeft);
    driver.tap(xkey::A);
    // Elapsed time as the bar shows it.
    ASSERT_TRUE(waitUntil([&] { return recording.elapsed() >= 2000 && controller().elapsedText() != "0:00"; }));
    const QRect barOnScreen(flow->panel().mapToGlobal(flow->bar().capsule()->geometry().center()), QSize(1, 1));

    ASSERT_EQ(driver.focused(), other) << "the bar must not take the focus";
    driver.pressStopKey();
    driver.pressStopKey();  // a second press during the stop does nothing
    ASSERT_TRUE(waitUntil([&] { return !controller().isRecording() && !controller().isStopping(); }));
    waitUntil([] { return false; }, 300);  // let any stray second hand-off arrive
    ASSERT_EQ(handedOff.size(), 1u);
    EXPECT_FALSE(flow->panel().isVisible());
    EXPECT_FALSE(flow->stopKey().isGrabbed());

    const QString movie = handedOff.front();
    const auto probe = probeWhenReady(movie, {{barOnScreen.x(), barOnScreen.y()}, {300, 200}});
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(QSize(probe.width, probe.height), driver.screenSize());
    EXPECT_FALSE(probe.frames.empty());
    ASSERT_EQ(probe.samples.size(), 1u);
    EXPECT_TRUE(isNear(probe.samples[0][0], 0xffffff)) << "the capture bar is not in the picture: " << std::hex
                                                       << probe.samples[0][0];
    EXPECT_TRUE(isNear(probe.samples[0][1], 0x00c000)) << std::hex << probe.samples[0][1];

    const auto meta = RecordingMetadata::read(metadataPath(movie));
    ASSERT_TRUE(meta);
    ASSERT_GE(meta->clicks.size(), 1u);
    ASSERT_TRUE(meta->keys);
    QStringList keys;
    for (const auto& key : *meta->keys)
        keys << QString::fromStdString(key.s);
    EXPECT_TRUE(keys.contains("Ctrl+S")) << keys.join(", ").toStdString();
    // Neither the stop key nor its modifiers are keystrokes of the recording.
    EXPECT_TRUE(keys.filter("Esc").isEmpty() && keys.filter("?").isEmpty()) << keys.join(", ").toStdString();
}

// The disk of the recordings fills up during a recording: the recording
// stops at once as the stop key stops it, the user is told, and every track
// written until then (movie, microphone, system sound, pointer) is kept,
// tied together by the metadata and playable.
TEST_F(LiveFlowTest, FullDiskStopsTheRecordingAtOnceAndKeepsEveryTrack)
{
    const QString folder = RecordingStore::unsavedDirectory();
    test::TmpfsMount disk(folder, 48 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << "cannot mount a tmpfs here";

    // With the microphone (the test server's sine source) and the system's sound.
    useMicrophone(QStringLiteral("ostrel_microphone"));
    QStringList told;
    QObject::connect(&controller(), &CaptureFlowController::recordingProblem, flow.get(), [&](const QString& text) {
        told.append(text);
        EXPECT_TRUE(handedOff.empty()) << "told at once, before the hand-off";
    });
    controller().setSystemAudioEnabled(true);
    recordTheDisplay();
    if (HasFatalFailure())
        return;
    const QString movie = flow->screenRecorder().currentPath();
    const QString base = QFileInfo(movie).completeBaseName();
    const QString microphone = base + " audio.m4a";
    const QString system = base + " system.m4a";
    const QDir dir(folder);
    ASSERT_TRUE(waitUntil([&] {
        const test::MovieProbe probe = test::MovieProbe::read(movie);
        return probe.opened && !probe.frames.empty() && media::holdsSound(dir.filePath(microphone))
            && media::holdsSound(dir.filePath(system));
    })) << "every track has something on disk";
    driver.moveTo(QPoint(400, 300));

    ASSERT_TRUE(disk.fill());

    ASSERT_TRUE(waitUntil([&] { return !controller().isRecording() && !controller().isStopping(); }, test::hangLimitMs()))
        << "the bar went on counting on a full disk";
    ASSERT_EQ(told.size(), 1) << told.join(" | ").toStdString();
    EXPECT_TRUE(told.front().contains(QStringLiteral("No space left on device"))) << told.front().toStdString();
    ASSERT_EQ(handedOff, std::vector<QString>{movie});
    EXPECT_FALSE(flow->panel().isVisible());
    EXPECT_FALSE(flow->stopKey().isGrabbed());

    const auto meta = RecordingMetadata::read(metadataPath(movie));
    ASSERT_TRUE(meta) << "no metadata: the tracks are not tied together";
    EXPECT_FALSE(meta->moves.empty()) << "the pointer track";
    EXPECT_EQ(meta->audioFile, microphone.toStdString());
    EXPECT_EQ(meta->systemAudioFile, system.toStdString());
    EXPECT_TRUE(media::holdsSound(dir.filePath(microphone)));
    EXPECT_TRUE(media::holdsSound(dir.filePath(system)));
    const test::MovieProbe probe = test::MovieProbe::read(movie);
    EXPECT_TRUE(probe.opened && !probe.frames.empty()) << "the movie plays up to where the disk filled";
}

// The microphone goes away mid-recording (its source removed from the
// audio server, as a headset unplugged): the recording goes on, the bar
// says so under it at once, and the sound recorded until then is kept and
// named in the metadata.
TEST_F(LiveFlowTest, AMicrophoneGoneMidRecordingIsToldAndItsSoundKept)
{
    // A second source hearing the microphone's tone (a module PulseAudio
    // and PipeWire's PulseAudio service both have).
    test::PulseModule headset({QStringLiteral("module-remap-source"), QStringLiteral("master=ostrel_microphone"),
                               QStringLiteral("source_name=ostrel_headset")});
    ASSERT_TRUE(headset.loaded());
    useMicrophone(QStringLiteral("ostrel_headset"));
    recordTheDisplay();
    if (HasFatalFailure())
        return;
    const QString movie = flow->screenRecorder().currentPath();
    const QString microphone = QFileInfo(movie).completeBaseName() + " audio.m4a";
    const QString microphonePath = QFileInfo(movie).dir().filePath(microphone);
    ASSERT_TRUE(waitUntil([&] { return media::holdsSound(microphonePath); })) << "the microphone records";

    const int barHeight = flow->panel().height();
    ASSERT_TRUE(headset.unload());
    ASSERT_TRUE(waitUntil([&] { return flow->bar().warningIds() == QStringList{QStringLiteral("notice")}; }))
        << "nothing said under the bar";
    EXPECT_TRUE(controller().recordingNotices().front().startsWith(QStringLiteral("The microphone stopped recording.")))
        << controller().recordingNotices().front().toStdString();
    EXPECT_TRUE(controller().isRecording()) << "the recording goes on";
    EXPECT_TRUE(handedOff.empty());
    ASSERT_TRUE(waitUntil([&] { return flow->panel().height() > barHeight; })) << "the bar makes room for it";
    saveScreen("live-microphone-gone");

    const auto meta = stopAndReadMetadata(movie);
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->audioFile, microphone.toStdString()) << "the sound until then is part of the recording";
    EXPECT_TRUE(media::holdsSound(microphonePath));
}

// The audio server goes away mid-recording (killed, or crashed): the
// microphone and the system audio stop, the recording goes on, both are
// said under the bar at once, and what they recorded until then is kept and
// named in the metadata. The server is the test program's own and stays
// gone, so this runs as a test entry of its own (captureflow_audio_gone).
class AudioServerGoneTest : public LiveFlowTest {};

TEST_F(AudioServerGoneTest, TheSoundLostIsToldAndWhatWasRecordedKept)
{
    if (!test::OwnAudioServer::canRestart())
        GTEST_SKIP() << "needs the audio server of scripts/own-services.sh";
    if (::testing::UnitTest::GetInstance()->test_to_run_count() != 1)
        GTEST_SKIP() << "ends the program's audio server: runs alone";

    useMicrophone(QStringLiteral("ostrel_microphone"));
    controller().setSystemAudioEnabled(true);
    recordTheDisplay();
    if (HasFatalFailure())
        return;
    const QString movie = flow->screenRecorder().currentPath();
    const QDir folder = QFileInfo(movie).dir();
    const QString base = QFileInfo(movie).completeBaseName();
    const QString microphone = base + " audio.m4a";
    const QString system = base + " system.m4a";
    ASSERT_TRUE(waitUntil([&] {
        return media::holdsSound(folder.filePath(microphone)) && media::holdsSound(folder.filePath(system));
    })) << "both tracks record";

    QString error;
    ASSERT_TRUE(test::OwnAudioServer::crash(&error)) << error.toStdString();
    ASSERT_TRUE(waitUntil([&] { return controller().recordingNotices().size() == 2; }))
        << controller().recordingNotices().join(" | ").toStdString();
    const QStringList notices = controller().recordingNotices();
    EXPECT_EQ(notices.filter(QStringLiteral("The microphone stopped recording.")).size(), 1)
        << notices.join(" | ").toStdString();
    EXPECT_EQ(notices.filter(QStringLiteral("System audio stopped recording.")).size(), 1)
        << notices.join(" | ").toStdString();
    EXPECT_EQ(flow->bar().warningIds(), (QStringList{QStringLiteral("notice"), QStringLiteral("notice")}));
    EXPECT_TRUE(controller().isRecording()) << "the recording goes on";
    saveScreen("live-audio-server-gone");

    const auto meta = stopAndReadMetadata(movie);
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->audioFile, microphone.toStdString());
    EXPECT_EQ(meta->systemAudioFile, system.toStdString());
    EXPECT_TRUE(media::holdsSound(folder.filePath(microphone)));
    EXPECT_TRUE(media::holdsSound(folder.filePath(system)));
}

// The test server's microphone (its sine source) delivers its sound in
// blocks of two seconds, so at Stop up to two seconds of it are still in the
// source: the stop waits for them, and the microphone's file ends where the
// movie ends instead of cutting off before it. The system's sound, recorded
// beside them, ends there too rather than running on while the stop waits.
TEST_F(LiveFlowTest, TheMicrophoneEndsWithTheMovie)
{
    useMicrophone(QStringLiteral("ostrel_microphone"));
    controller().setSystemAudioEnabled(true);
    recordTheDisplay();
    if (HasFatalFailure())
        return;
    const QString system = QFileInfo(flow->screenRecorder().currentPath()).completeBaseName() + " system.m4a";
    ASSERT_TRUE(waitUntil([&] {
        return flow->microphone().isRecording()
            && media::holdsSound(QDir(RecordingStore::unsavedDirectory()).filePath(system));
    })) << "the microphone or the system's sound never wrote";
    controller().stop();
    ASSERT_TRUE(waitUntil([&] { return !controller().isRecording() && !controller().isStopping(); }));
    ASSERT_EQ(handedOff.size(), 1u);

    const QString movie = handedOff.front();
    const auto meta = RecordingMetadata::read(metadataPath(movie));
    ASSERT_TRUE(meta);
    ASSERT_TRUE(meta->audioFile) << "no microphone file";
    // Where the movie ends: every tick of its picture clock, taken or
    // dropped (a loaded machine may drop the last pictures; the time they
    // stood for is still the movie's).
    const CaptureStatistics ticks = flow->screenRecorder().statistics();
    const double frame = 1.0 / ScreenRecorder::framesPerSecond;
    const double movieEnd = double(ticks.framesCaptured + ticks.framesDropped) * frame;
    ASSERT_GT(movieEnd, 0.0);
    const auto microphone = test::probeAudio(QFileInfo(movie).dir().filePath(QString::fromStdString(*meta->audioFile)));
    ASSERT_TRUE(microphone);
    const double microphoneEnd = meta->audioOffset.value_or(0) + microphone->seconds();
    // Within two frames, besides the silence that fills the encoder's last
    // block of 1024 samples.
    EXPECT_NEAR(microphoneEnd, movieEnd, 2 * frame + 1024.0 / 48000)
        << "the microphone ends " << movieEnd - microphoneEnd << " s before the movie";
    ASSERT_EQ(meta->systemAudioFile, system.toStdString());
    const auto systemSound = test::probeAudio(QFileInfo(movie).dir().filePath(system));
    ASSERT_TRUE(systemSound);
    EXPECT_NEAR(meta->systemAudioOffset.value_or(0) + systemSound->seconds(), movieEnd, 2 * frame + 1024.0 / 48000)
        << "the system's sound runs on past the movie's end";
}

// "Quit anyway" answered while the bar's restart waits for the recorder to
// let the old movie go: the new movie never records on, no file of either
// stays, nothing is handed over and the bar goes.
TEST_F(LiveFlowTest, ADiscardWhileRestartingLeavesNothingRecording)
{
    useMicrophone(QStringLiteral("ostrel_microphone"));
    recordTheDisplay();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitUntil([&] { return flow->microphone().isRecording() && flow->bar().restartButton()->isVisible(); }));
    ScreenRecorder& recorder = flow->screenRecorder();
    bool asked = false;
    bool discarded = false;
    QObject between;
    QObject::connect(&recorder, &ScreenRecorder::isRecordingChanged, &between, [&](bool recording) {
        // The old movie is gone; the restart has yet to start the new one.
        if (recording || asked)
            return;
        asked = true;
        controller().discard([&] { discarded = true; });
    });
    ASSERT_TRUE(test::clickUntil(driver, [&] { return centreOf(flow->bar().restartButton()); }, [&] { return asked; }))
        << "the restart button never restarted";
    ASSERT_TRUE(waitUntil([&] { return discarded; }));
    EXPECT_FALSE(waitUntil([&] { return recorder.isRecording(); }, 2000)) << "a movie records after the discard";
    EXPECT_FALSE(controller().isRecording());
    EXPECT_FALSE(flow->microphone().isRecording());
    EXPECT_FALSE(flow->stopKey().isGrabbed());
    EXPECT_FALSE(flow->panel().isVisible());
    EXPECT_TRUE(handedOff.empty());
    const QStringList left = QDir(RecordingStore::unsavedDirectory()).entryList(QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << "files of the discarded recording stay: " << left.join(", ").toStdString();
}

// The audio server restarts while the app runs, once during a recording and
// once between recordings: every next recording has its microphone file,
// named in its metadata, without the user picking the microphone again.
TEST_F(LiveFlowTest, TheMicrophoneIsRecordedAgainAfterTheAudioServerRestarts)
{
    if (!test::OwnAudioServer::canRestart())
        GTEST_SKIP() << "the test's audio server cannot be restarted here";
    useMicrophone(QStringLiteral("ostrel_microphone"));
    QString error;
    auto record = [&](bool restartWhileRecording) {
        recordTheDisplay();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitUntil([&] { return flow->microphone().isRecording(); }))
            << "the microphone never wrote: " << flow->microphone().lastError().toStdString();
        if (restartWhileRecording) {
            ASSERT_TRUE(test::OwnAudioServer::restart(&error)) << error.toStdString();
        }
        const size_t before = handedOff.size();
        controller().stop();
        ASSERT_TRUE(waitUntil([&] { return !controller().isRecording() && !controller().isStopping(); }));
        ASSERT_EQ(handedOff.size(), before + 1);
        const auto meta = RecordingMetadata::read(metadataPath(handedOff.back()));
        ASSERT_TRUE(meta);
        ASSERT_TRUE(meta->audioFile) << "no microphone file named";
        EXPECT_TRUE(media::holdsSound(QFileInfo(handedOff.back()).dir().filePath(QString::fromStdString(*meta->audioFile))));
    };
    record(true);
    ASSERT_FALSE(HasFatalFailure());
    record(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(test::OwnAudioServer::restart(&error)) << error.toStdString();
    record(false);
    EXPECT_EQ(flow->microphone().selectedDeviceID(), QStringLiteral("ostrel_microphone"));
}

// An external device that ends by itself (unplugged, its feed gone) ends
// the recording: the user is told, and the camera and microphone recorded
// beside it are kept and named in its metadata, as at a stop, so the editor
// gets the user's picture and voice with the device's.
TEST_F(LiveFlowTest, ADeviceThatEndsByItselfKeepsTheCameraAndMicrophone)
{
    // The device: pictures and sound the test feeds through a pipe; ending
    // the feed ends the device's stream, as pulling its cable does.
    test::TempDir feedDir;
    const QString pipe = feedDir.file(QStringLiteral("device.nut"));
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    QProcess feed;
    feed.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    feed.start(QStringLiteral("ffmpeg"),
               {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30", "-f", "lavfi", "-i",
                "sine=frequency=1000:sample_rate=48000", "-c:v", "rawvideo", "-pix_fmt", "yuv420p", "-c:a",
                "pcm_s16le", "-f", "nut", "-y", pipe});
    ASSERT_TRUE(feed.waitForStarted(test::hangLimitMs()));
    media::DeviceInfo card;
    card.uniqueID = card.name = QStringLiteral("Test capture card");
    card.kind = media::DeviceKind::External;
    card.inputFormat = QStringLiteral("nut");
    card.url = pipe;
    DeviceRecorder::Backend devices;
    devices.listDevices = [card] { return media::DeviceList{card}; };
    devices.moviesFolder = &RecordingStore::unsavedDirectory;
    devices.watchDevices = false;
    const QString camera = QStringLiteral("Test camera");
    AppSettings::setValue(QStringLiteral("cameraDeviceID"), camera);
    AppSettings::setValue(QStringLiteral("audioDeviceID"), QStringLiteral("ostrel_microphone"));
    flow.reset();
    flow = std::make_unique<LiveCaptureFlow>(nullptr, nullptr, test::testCameras(camera), devices);
    flow->controller().openEditor = [this](const QString& path) { handedOff.push_back(path); };
    QStringList told;
    QObject::connect(&controller(), &CaptureFlowController::recordingProblem, flow.get(),
                     [&](const QString& text) { told.append(text); });

    // Device mode on the bar, then its Record.
    openBar();
    driver.click(centreOf(flow->bar().modeButton(3)));
    ASSERT_TRUE(waitUntil([&] {
        return flow->bar().row() == CaptureBar::Row::Device && flow->bar().recordButton()->isVisible()
            && flow->bar().recordButton()->isEnabled();
    })) << "the device row never showed its Record";
    driver.click(centreOf(flow->bar().recordButton()));
    ASSERT_TRUE(waitUntil([&] { return controller().isRecording(); }))
        << flow->deviceRecorder().lastError().value_or(QString()).toStdString();
    const QString movie = flow->deviceRecorder().currentPath().value_or(QString());
    ASSERT_FALSE(movie.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return flow->camera().recordStartDate() && flow->microphone().recordStartDate(); }))
        << "the camera or the microphone never wrote";

    feed.kill();
    ASSERT_TRUE(waitUntil([&] { return !controller().isRecording() && !controller().isStopping(); }))
        << "the recording went on without its device";
    EXPECT_EQ(told.size(), 1) << "the device's end was not told once: " << told.join(" | ").toStdString();
    ASSERT_EQ(handedOff, std::vector<QString>{movie});

    const QString base = QFileInfo(movie).completeBaseName();
    const QDir folder = QFileInfo(movie).dir();
    const auto meta = RecordingMetadata::read(metadataPath(movie));
    ASSERT_TRUE(meta) << "no metadata";
    EXPECT_EQ(meta->isDeviceRecording, true);
    EXPECT_EQ(meta->cameraFile, (base + " camera.mov").toStdString()) << "the camera is not part of the recording";
    EXPECT_EQ(meta->audioFile, (base + " audio.m4a").toStdString()) << "the microphone is not part of the recording";
    EXPECT_EQ(meta->deviceAudioFile, (base + " device.m4a").toStdString());
    EXPECT_TRUE(meta->cameraOffset && meta->audioOffset);
    EXPECT_FALSE(test::MovieProbe::read(folder.filePath(base + " camera.mov")).frames.empty());
    EXPECT_TRUE(media::holdsSound(folder.filePath(base + " audio.m4a")));
    EXPECT_FALSE(test::MovieProbe::read(movie).frames.empty()) << "the device's pictures until its end are kept";
}

// A failed start's warning stays while the user is in that session; the
// next session opens without it, at the bar's plain size and place.
TEST_F(LiveFlowTest, NextSessionOpensWithoutTheLastSessionsWarning)
{
    openBar();
    const QRect plain = flow->panel().geometry();
    controller().start(CaptureTarget{CaptureTarget::Window{0x7ffffff0}});  // no such window
    ASSERT_TRUE(waitUntil([&] { return flow->bar().warningIds().contains(QStringLiteral("error")); }));
    EXPECT_EQ(flow->screenRecorder().lastError(), QStringLiteral("Could not find the window to record."));
    EXPECT_GT(flow->panel().height(), plain.height());
    controller().cancel();
    ASSERT_TRUE(waitUntil([&] { return !flow->panel().isVisible(); }));

    openBar();
    EXPECT_EQ(flow->bar().warningIds(), QStringList());
    EXPECT_FALSE(flow->screenRecorder().lastError());
    EXPECT_TRUE(waitUntil([&] { return flow->panel().geometry() == plain; }))
        << "the bar stays pushed up by the old warning";
    controller().cancel();
}

TEST_F(LiveFlowTest, RecordsAnAreaOfTheChosenSizeWithoutTheOverlay)
{
    openBar();
    armWithClick(2, SelectionMode::Region);
    ASSERT_NE(flow->selection().activeView(), nullptr);
    driver.drag(QPoint(200, 150), QPoint(520, 390));
    ASSERT_TRUE(waitUntil([&] {
        const auto& rect = flow->selection().model().rect;
        return rect && rect->size() == QSizeF(320, 240);
    }));
    ASSERT_NO_FATAL_FAILURE(confirmOnTheOverlay());
    ASSERT_TRUE(waitUntil([&] { return controller().isRecording(); }))
        << flow->screenRecorder().lastError().value_or(QString()).toStdString();
    ASSERT_EQ(flow->selection().views().size(), 1u);
    EXPECT_TRUE(flow->selection().views().front()->isRecordingMode());
    QElapsedTimer recording;
    recording.start();
    ASSERT_TRUE(waitUntil([&] { return recording.elapsed() >= 1000 && flow->bar().stopButton()->isVisible(); }));
    driver.click(centreOf(flow->bar().stopButton()));
    ASSERT_TRUE(waitUntil([&] { return !handedOff.empty() && !controller().isStopping(); }));
    EXPECT_TRUE(flow->selection().views().empty());

    const auto probe = probeWhenReady(handedOff.front(), {{2, 2}, {160, 120}});
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.width, 320);
    EXPECT_EQ(probe.height, 240);
    ASSERT_EQ(probe.samples.size(), 1u);
    // Neither the dimming nor the frame of the overlay is in the picture.
    EXPECT_TRUE(isNear(probe.samples[0][0], 0x00c000)) << std::hex << probe.samples[0][0];
    EXPECT_TRUE(isNear(probe.samples[0][1], 0x00c000)) << std::hex << probe.samples[0][1];
}

TEST_F(LiveFlowTest, EscapeOnTheOverlayCancelsAndTheWindowOverlayPicksAWindow)
{
    openBar();
    armWithClick(2, SelectionMode::Region);
    ASSERT_TRUE(waitUntil([&] { return flow->selection().views().front()->isActiveWindow(); }))
        << "the overlay takes the keyboard";
    driver.tap(xkey::Escape);
    ASSERT_TRUE(waitUntil([&] { return flow->selection().views().empty() && !controller().armedMode(); }));
    EXPECT_TRUE(flow->panel().isVisible());

    armWithClick(1, SelectionMode::Window);
    SelectionView* view = flow->selection().views().front();
    bool listed = false;
    for (const auto& item : view->items())
        listed = listed || item.id == other;
    EXPECT_TRUE(listed) << "the other program's window is pickable";
    for (const auto& item : view->items())
        EXPECT_NE(item.title, QStringLiteral("Ostrel capture bar")) << "our own windows are never offered";
    controller().cancel();
    EXPECT_FALSE(flow->panel().isVisible());
}

// Escape during the countdown cancels it even while another program has the
// focus, and is the countdown's alone: that program does not get it.
TEST_F(LiveFlowTest, EscapeInAnotherProgramCancelsTheCountdown)
{
    AppSettings::setValue(QStringLiteral("recordingCountdown"), 10);
    openBar();
    armWithClick(2, SelectionMode::Region);
    ASSERT_TRUE(waitUntil([&] { return flow->selection().views().front()->isActiveWindow(); }));
    driver.tap(xkey::Return);
    ASSERT_TRUE(waitUntil([&] { return controller().countdownRemaining().has_value(); }));
    EXPECT_EQ(flow->bar().row(), CaptureBar::Row::Countdown);
    driver.focus(other);
    driver.tap(xkey::Escape);
    ASSERT_TRUE(waitUntil([&] { return !controller().countdownRemaining(); }));
    EXPECT_TRUE(flow->selection().views().empty()) << "the area overlay goes with the countdown";
    EXPECT_FALSE(controller().isRecording());
    EXPECT_FALSE(controller().isStarting());
    EXPECT_EQ(flow->bar().row(), CaptureBar::Row::Setup);
    EXPECT_FALSE(driver.receivedKeyPress(other, xkey::Escape)) << "the focused program got Escape too";
}

// Each of our windows over the screen at once: none is in the picture.
TEST_F(LiveFlowTest, OurWindowsNeverAppearInTheRecording)
{
    OurWindowsRecorded recorded;
    recordOurWindows(&recorded);
    if (HasFatalFailure())
        return;
    for (std::size_t i = 0; i < recorded.points.size(); ++i) {
        const uint32_t expected = i + 1 == recorded.points.size() ? 0x00c000 : 0xffffff;
        EXPECT_TRUE(isNear(recorded.colours[i], expected))
            << recorded.names[i] << " shows: " << std::hex << recorded.colours[i];
    }
}

// Another program holding the stop key: the grab is refused, noticed, and
// the recording still stops from the bar.
TEST_F(LiveFlowTest, StopKeyTakenByAnotherProgramIsDetected)
{
    constexpr uint16_t ctrlSuper = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_4;
    ASSERT_TRUE(driver.grabKey(xkey::Escape, ctrlSuper));
    X11StopKey key;
    key.grab([] {});
    EXPECT_TRUE(key.grabRefused());
    EXPECT_FALSE(key.isGrabbed());
    driver.ungrabKey(xkey::Escape, ctrlSuper);
    key.grab([] {});
    EXPECT_FALSE(key.grabRefused());
    EXPECT_TRUE(key.isGrabbed());
    // With Num Lock on the key still works: every lock combination is grabbed.
    EXPECT_FALSE(driver.grabKey(xkey::Escape, ctrlSuper | XCB_MOD_MASK_2));
    EXPECT_FALSE(driver.grabKey(xkey::Escape, ctrlSuper | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2));
    key.release();
    EXPECT_TRUE(driver.grabKey(xkey::Escape, ctrlSuper | XCB_MOD_MASK_2));
    driver.ungrabKey(xkey::Escape, ctrlSuper | XCB_MOD_MASK_2);
}

// The countdown's Escape is held with every lock combination while the
// countdown runs, and let go as it ends.
TEST_F(LiveFlowTest, CountdownEscapeIsHeldWithEveryLockAndLetGo)
{
    X11EscapeWatch watch;
    watch.watch([](uint32_t) {});
    EXPECT_TRUE(watch.isGrabbed());
    for (int locks : {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), int(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)})
        EXPECT_FALSE(driver.grabKey(xkey::Escape, uint16_t(locks)))
            << "another program could take Escape with locks " << locks;
    watch.stop();
    EXPECT_TRUE(driver.grabKey(xkey::Escape, XCB_MOD_MASK_2)) << "Escape stayed held after the countdown";
    driver.ungrabKey(xkey::Escape, XCB_MOD_MASK_2);
}

// On a desktop like a user's (window manager, tray, with and without a
// compositing manager) and with nothing over the bare desktop: a recording
// shows what the screen showed before our windows came, wherever they are.
// The window manager and tray start once for the suite (a manager takes a
// while to settle after it starts); the compositing manager comes and goes
// with the parameter.
class LiveFlowOnDesktopTest : public LiveFlowTest, public ::testing::WithParamInterface<bool> {
protected:
    static void SetUpTestSuite()
    {
        if (onX11())
            programs = std::make_unique<test::DesktopPrograms>(qgetenv("DISPLAY").toStdString(),
                                                               test::DesktopOptions{.compositor = false});
    }

    static void TearDownTestSuite() { programs.reset(); }

    void SetUp() override
    {
        if (!programs)
            GTEST_SKIP() << "needs the test display";
        // A desktop that did not come up is a failure, never a reason to skip.
        ASSERT_TRUE(programs->ok() && programs->windowManagerRunning()) << programs->problem();
        ASSERT_TRUE(programs->setCompositor(GetParam())) << programs->problem();
        // A bare desktop of its own colour (shown as it is without a compositor).
        const uint32_t colour = 0x4a5a6a;
        xcb_change_window_attributes(driver.connection(), driver.root(), XCB_CW_BACK_PIXEL, &colour);
        xcb_clear_area(driver.connection(), 0, driver.root(), 0, 0, 0, 0);
        coverTheDesktop = false;
        LiveFlowTest::SetUp();
        const QSize screen = driver.screenSize();
        before = driver.settledScreen([&](const std::vector<uint32_t>& pixels) {
            return isNear(pixels[size_t(250) * screen.width() + 300], 0x00c000);
        });
        ASSERT_FALSE(before.empty());
        ASSERT_TRUE(isNear(before[size_t(250) * screen.width() + 300], 0x00c000))
            << "the other program's window never showed on the screen";
    }

    void TearDown() override
    {
        LiveFlowTest::TearDown();
        if (driver.ok()) {
            const uint32_t black = 0;
            xcb_change_window_attributes(driver.connection(), driver.root(), XCB_CW_BACK_PIXEL, &black);
            xcb_clear_area(driver.connection(), 0, driver.root(), 0, 0, 0, 0);
            driver.sync();
        }
    }

    uint32_t shownBefore(QPoint point) const
    {
        return before.at(size_t(point.y()) * driver.screenSize().width() + point.x());
    }

    static inline std::unique_ptr<test::DesktopPrograms> programs;
    std::vector<uint32_t> before;  // the screen before any window of ours
};

TEST_P(LiveFlowOnDesktopTest, OurWindowsLeaveWhatIsBehindThemInTheRecording)
{
    OurWindowsRecorded recorded;
    recordOurWindows(&recorded);
    if (HasFatalFailure())
        return;
    for (std::size_t i = 0; i < recorded.points.size(); ++i)
        EXPECT_TRUE(isNear(recorded.colours[i], shownBefore(recorded.points[i])))
            << recorded.names[i] << " shows " << std::hex << recorded.colours[i] << " where the screen showed "
            << shownBefore(recorded.points[i]);
}

// The area lies over another program's window and the bare desktop; the
// overlay that dims the rest of the screen covers all of it while recording.
TEST_P(LiveFlowOnDesktopTest, AnAreaShowsWhatTheScreenShowsThere)
{
    openBar();
    armWithClick(2, SelectionMode::Region);
    ASSERT_NE(flow->selection().activeView(), nullptr);
    driver.drag(QPoint(400, 300), QPoint(720, 540));
    ASSERT_TRUE(waitUntil([&] {
        const auto& rect = flow->selection().model().rect;
        return rect && rect->size() == QSizeF(320, 240);
    }));
    const QRectF area = *flow->selection().model().rect;
    ASSERT_NO_FATAL_FAILURE(recordTheAreaForASecond());

    // Inside the other program's window, and on the bare desktop beside and below it.
    const std::vector<QPoint> inArea{{20, 20}, {250, 60}, {60, 200}, {300, 220}};
    std::vector<std::pair<int, int>> at;
    for (const QPoint& point : inArea)
        at.emplace_back(point.x(), point.y());
    const auto probe = probeWhenReady(handedOff.front(), at);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.width, 320);
    ASSERT_EQ(probe.samples.size(), 1u);
    for (std::size_t i = 0; i < inArea.size(); ++i) {
        const QPoint onScreen = inArea[i] + area.topLeft().toPoint();
        EXPECT_TRUE(isNear(probe.samples[0][i], shownBefore(onScreen)))
            << "at " << onScreen.x() << "," << onScreen.y() << ": " << std::hex << probe.samples[0][i]
            << " where the screen showed " << shownBefore(onScreen);
    }
}

// The bar and its tooltips as the screen shows them: their dark capsules,
// and around them what lies beneath, with a compositing manager and
// without, and as one stops or starts while they are shown.
TEST_P(LiveFlowOnDesktopTest, BarAndTooltipShowOnlyTheirCapsulesWhetherOrNotACompositorRuns)
{
    openBar();
    const int width = driver.screenSize().width();
    auto at = [width](const std::vector<uint32_t>& pixels, QPoint point) {
        return pixels[size_t(point.y()) * width + point.x()];
    };
    auto dark = [](uint32_t rgb) { return red(rgb) < 0x40 && green(rgb) < 0x40 && blue(rgb) < 0x40; };
    // Each point in a window's clear margin looks like its partner outside
    // the window; the points inside a capsule are dark.
    struct Look {
        std::vector<std::pair<QPoint, QPoint>> alike;
        std::vector<QPoint> inside;
    };
    const auto shown = [&](const std::string& what, const Look& look) {
        auto holds = [&](const std::vector<uint32_t>& pixels) {
            return std::all_of(look.inside.begin(), look.inside.end(), [&](QPoint p) { return dark(at(pixels, p)); })
                && std::all_of(look.alike.begin(), look.alike.end(), [&](const auto& pair) {
                       return isNear(at(pixels, pair.first), at(pixels, pair.second));
                   });
        };
        const auto pixels = driver.settledScreen(holds);
        ASSERT_FALSE(pixels.empty());
        for (const QPoint& point : look.inside)
            EXPECT_TRUE(dark(at(pixels, point))) << what << ": the capsule shows " << std::hex << at(pixels, point);
        for (const auto& [point, outside] : look.alike)
            EXPECT_TRUE(isNear(at(pixels, point), at(pixels, outside)))
                << what << ": at " << std::dec << point.x() << "," << point.y() << " the window shows " << std::hex
                << at(pixels, point) << " where beside it the screen shows " << at(pixels, outside);
    };
    const auto barAndTooltip = [&](const std::string& when) {
        driver.moveTo(QPoint(10, 10));  // off the bar: no close button, no tooltip
        ASSERT_TRUE(waitUntil([&] { return !TooltipController::instance().isShown(); }));
        const QRect panel = flow->panel().geometry();
        const QWidget* capsule = flow->bar().capsule();
        const QRect onScreen(capsule->mapToGlobal(QPoint(0, 0)), capsule->size());
        // In the clear margin away from the capsule's shadow, and the bare
        // desktop beside the bar (a compositing manager paints its own colour).
        const QPoint beside(panel.left() - 40, panel.top() + 6);
        Look bar{.inside = {{onScreen.left() + 14, onScreen.center().y()}}};
        for (QPoint point : {panel.topLeft() + QPoint(4, 4), QPoint(panel.center().x(), panel.top() + 6),
                             QPoint(panel.left() + 6, onScreen.center().y()),
                             QPoint(panel.right() - 6, onScreen.center().y()),
                             QPoint(panel.center().x(), panel.bottom() - 6), panel.bottomRight() - QPoint(4, 4)})
            bar.alike.emplace_back(point, beside);
        shown("the bar " + when, bar);

        driver.moveTo(centreOf(flow->bar().settingsButton()));
        ASSERT_TRUE(waitUntil([&] { return TooltipController::instance().isShown(); }));
        const QRect tip = TooltipController::instance().panel()->geometry();
        shown("the tooltip " + when,
              Look{.alike = {{tip.topLeft() + QPoint(1, 1), tip.topLeft() + QPoint(-3, 1)},
                             {tip.bottomRight() - QPoint(1, 1), tip.bottomRight() + QPoint(3, -1)}},
                   .inside = {{tip.left() + 9, tip.center().y()}}});
    };

    barAndTooltip(GetParam() ? "with a compositor" : "without a compositor");
    if (!GetParam())
        saveScreen("bar-and-tooltip-without-compositor");
    ASSERT_TRUE(programs->setCompositor(!GetParam())) << programs->problem();
    barAndTooltip(GetParam() ? "after the compositor stopped" : "after a compositor started");
    if (GetParam())
        saveScreen("bar-and-tooltip-after-compositor-stopped");
    // With a compositor the whole windows show again (the capsule's shadow).
    EXPECT_EQ(flow->panel().mask().isEmpty(), !GetParam());
    EXPECT_EQ(TooltipController::instance().panel()->mask().isEmpty(), !GetParam());
    ASSERT_TRUE(programs->setCompositor(GetParam())) << programs->problem();
    barAndTooltip(GetParam() ? "after the compositor came back" : "after the compositor stopped again");
    EXPECT_EQ(flow->panel().mask().isEmpty(), GetParam());
    EXPECT_EQ(TooltipController::instance().panel()->mask().isEmpty(), GetParam());
    driver.moveTo(QPoint(10, 10));
}

// A tooltip and the bar's close button that were up as the overlay opened
// leave nothing on it once they close. Without a compositing manager the
// overlay paints a picture of the screen under its dimming, which must not
// hold them; with one the live screen shows through.
TEST_P(LiveFlowOnDesktopTest, ClosedTooltipAndCloseButtonLeaveNothingOnTheOverlay)
{
    if (GetParam())
        GTEST_SKIP() << "the overlay shows the live screen, and where these were the bar's own shadow";
    openBar();
    driver.moveTo(centreOf(flow->bar().modeButton(0)));
    ASSERT_TRUE(waitUntil([&] {
        return TooltipController::instance().isShown() && flow->bar().closeButton()->isVisible();
    })) << "no tooltip and close button over the bar";
    const QRect tip = TooltipController::instance().panel()->geometry();
    const BarButton* close = flow->bar().closeButton();
    const QRect closeArea(close->mapToGlobal(QPoint(0, 0)), close->size());
    driver.click();
    ASSERT_TRUE(waitUntil([&] {
        return !flow->selection().views().empty() && flow->selection().views().front()->isActiveWindow();
    }));
    driver.moveTo(QPoint(300, 250));
    ASSERT_TRUE(waitUntil([&] {
        return !TooltipController::instance().isShown() && !flow->bar().closeButton()->isVisible();
    }));

    // Where they were, outside the capsule that stays, the overlay shows what
    // it shows on the bare desktop beside them.
    const QRect capsule(flow->bar().capsule()->mapToGlobal(QPoint(0, 0)), flow->bar().capsule()->size());
    const QPoint bare(std::min(tip.left(), capsule.left()) - 40, tip.center().y());
    ASSERT_TRUE(isNear(shownBefore(bare), shownBefore(tip.center()))) << "the desktop beside them is not bare";
    std::vector<QPoint> points;
    for (const QRect& gone : {tip, closeArea}) {
        for (int y = gone.top(); y <= gone.bottom(); ++y)
            for (int x = gone.left(); x <= gone.right(); ++x)
                if (!capsule.adjusted(-1, -1, 1, 1).contains(x, y))
                    points.emplace_back(x, y);
    }
    ASSERT_FALSE(points.empty());
    const int width = driver.screenSize().width();
    auto wrongAt = [&](const std::vector<uint32_t>& pixels) {
        const uint32_t expected = pixels[size_t(bare.y()) * width + bare.x()];
        std::vector<QPoint> wrong;
        for (const QPoint& point : points)
            if (!isNear(pixels[size_t(point.y()) * width + point.x()], expected))
                wrong.push_back(point);
        return wrong;
    };
    const auto pixels = driver.settledScreen([&](const auto& shown) { return wrongAt(shown).empty(); });
    ASSERT_FALSE(pixels.empty());
    const std::vector<QPoint> wrong = wrongAt(pixels);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << points.size() << " pixels still show them, at "
                               << wrong.front().x() << "," << wrong.front().y() << ": " << std::hex
                               << pixels[size_t(wrong.front().y()) * width + wrong.front().x()] << " beside "
                               << pixels[size_t(bare.y()) * width + bare.x()];
    saveScreen("overlay-after-tooltip-closed-without-compositor");
    controller().cancel();
}

// The first picture of a recording is made as the bar changes to its
// recording row and the overlay goes: it shows what the screen showed behind
// our windows, where they are and where they were, for the first recording
// of a session and for a later one.
TEST_P(LiveFlowOnDesktopTest, FirstPictureOfEveryRecordingShowsWhatIsBehindOurWindows)
{
    for (std::size_t recording = 0; recording < 2; ++recording) {
        SCOPED_TRACE(recording == 0 ? "first recording" : "second recording");
        openBar();
        const QRect setupPanel = flow->panel().geometry();
        armWithClick(0, SelectionMode::Display);
        // Mapped (the window manager has placed it) once it has the keyboard.
        ASSERT_TRUE(waitUntil([&] { return flow->selection().views().front()->isActiveWindow(); }));
        driver.click(QPoint(800, 700));  // picks the display
        ASSERT_TRUE(waitUntil([&] {
            return controller().isRecording() && flow->bar().row() == CaptureBar::Row::Recording;
        })) << flow->screenRecorder().lastError().value_or(QString()).toStdString();
        QElapsedTimer recorded;
        recorded.start();
        ASSERT_TRUE(waitUntil([&] { return recorded.elapsed() >= 500; }));
        const QRect recordingPanel = flow->panel().geometry();
        driver.pressStopKey();
        ASSERT_TRUE(waitUntil([&] { return handedOff.size() == recording + 1 && !controller().isStopping(); }));

        // Across the bar's places, a few pixels apart, and elsewhere under the overlay.
        std::vector<QPoint> points{{50, 50}, {300, 250}, {1000, 150}};
        const QRect bar = setupPanel.united(recordingPanel);
        for (int y : {bar.top() + 2, bar.center().y(), bar.bottom() - 2}) {
            for (int x = bar.left(); x <= bar.right(); x += 4)
                points.emplace_back(x, y);
        }
        std::vector<std::pair<int, int>> at;
        for (const QPoint& point : points)
            at.emplace_back(point.x(), point.y());
        const auto probe = probeWhenReady(handedOff.back(), at, {0});
        ASSERT_TRUE(probe.opened);
        ASSERT_EQ(probe.samples.size(), 1u);
        int wrong = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (isNear(probe.samples[0][i], shownBefore(points[i])))
                continue;
            if (++wrong <= 8)
                ADD_FAILURE() << "at " << points[i].x() << "," << points[i].y() << " the first picture shows "
                              << std::hex << probe.samples[0][i] << " where the screen showed "
                              << shownBefore(points[i]);
        }
        EXPECT_EQ(wrong, 0) << "points that differ of " << points.size();
    }
}

// The window being recorded is minimized, then closed: each is said under
// the bar at once, and the recording goes on with what lies in the window's
// place until the user stops it.
TEST_P(LiveFlowOnDesktopTest, ARecordedWindowMinimizedOrClosedIsTold)
{
    openBar();
    armWithClick(1, SelectionMode::Window);
    driver.click(QPoint(150, 300));  // the other program's window, away from its readout and button
    ASSERT_TRUE(waitUntil([&] { return controller().isRecording(); }))
        << flow->screenRecorder().lastError().value_or(QString()).toStdString();
    ASSERT_TRUE(controller().currentTarget());
    ASSERT_TRUE(std::holds_alternative<CaptureTarget::Window>(controller().currentTarget()->value));

    const auto told = [&](const char* start) {
        return waitUntil([&] {
            const QStringList notices = controller().recordingNotices();
            return !notices.isEmpty() && notices.back().startsWith(QLatin1String(start));
        });
    };
    driver.askWindowManager(other, "WM_CHANGE_STATE", 3);
    ASSERT_TRUE(told("The recorded window was minimized.")) << controller().recordingNotices().join(" | ").toStdString();
    EXPECT_EQ(flow->bar().warningIds(), QStringList{QStringLiteral("notice")});
    saveScreen(GetParam() ? "live-window-minimized-compositing" : "live-window-minimized");
    driver.destroy(std::exchange(other, 0));
    ASSERT_TRUE(told("The recorded window was closed.")) << controller().recordingNotices().join(" | ").toStdString();
    EXPECT_EQ(flow->bar().warningIds(), (QStringList{QStringLiteral("notice"), QStringLiteral("notice")}));
    EXPECT_TRUE(controller().isRecording()) << "the recording goes on";

    controller().stop();
    ASSERT_TRUE(waitUntil([&] { return !handedOff.empty() && !controller().isStopping(); }));
    EXPECT_EQ(handedOff.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Desktop, LiveFlowOnDesktopTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Compositing" : "NotCompositing"; });

// On a desktop at a scale of 2 (a 3840 × 2160 display with QT_SCALE_FACTOR=2,
// or with Xft.dpi 192): the overlay draws in the desktop's points, while what
// the user picks is recorded, listed and read out in the display's pixels.
// The test command runs these with the desktop so scaled (OSTREL_TEST_SCALE
// says at which scale); elsewhere they are skipped.
class HiDpiFlowTest : public LiveFlowTest {
protected:
    void SetUp() override
    {
        if (!onX11())
            GTEST_SKIP() << "needs the test display";
        const QByteArray wanted = qgetenv("OSTREL_TEST_SCALE");
        if (wanted.isEmpty())
            GTEST_SKIP() << "needs a desktop at a scale of 2 (ctest -R captureflow_hidpi)";
        ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), wanted.toDouble())
            << "the desktop is not at the scale the test command set";
        LiveFlowTest::SetUp();
    }

    // Another program's teal window at frame (display pixels), and the
    // window overlay armed from the bar over it.
    void armWindowsOver(const QRect& frame)
    {
        tealWindow = driver.createWindow(frame, 0x30a0a0, {.title = "Teal"});
        openBar();
        armWithClick(1, SelectionMode::Window);
        windowOverlay = flow->selection().views().front();
    }

    xcb_window_t tealWindow = 0;
    SelectionView* windowOverlay = nullptr;
};

// A 1000 × 600 pixel area dragged at (400, 400): the panel and the label
// say so, the movie is that part of the screen at that size, and the
// pointer held at the area's centre is stored at the movie's centre.
TEST_F(HiDpiFlowTest, AreaIsRecordedInTheDisplaysPixels)
{
    const QRect area(400, 400, 1000, 600);
    const xcb_window_t inArea = driver.createWindow(area, 0xc03030, {.title = "Red"});
    const xcb_window_t corner = driver.createWindow(QRect(area.topLeft(), QSize(100, 100)), 0x3050c0, {.title = "Blue"});
    openBar();
    armWithClick(2, SelectionMode::Region);
    ASSERT_NE(flow->selection().activeView(), nullptr);
    driver.drag(area.topLeft(), area.topLeft() + QPoint(area.width(), area.height()));
    ASSERT_TRUE(waitUntil([&] {
        const auto& rect = flow->selection().model().rect;
        return rect && *rect == QRectF(200, 200, 500, 300);
    })) << "the drag did not make a 500 × 300 point area";
    RegionPanel* panel = flow->selection().regionPanel();
    ASSERT_NE(panel, nullptr);
    using selection::RectField;
    const std::pair<RectField, const char*> fields[] = {
        {RectField::X, "400"}, {RectField::Y, "400"}, {RectField::Width, "1000"}, {RectField::Height, "600"}};
    for (const auto& [field, shown] : fields)
        EXPECT_EQ(panel->field(field)->text(), QLatin1String(shown));
    // The area shows the screen as it is there, in its place and undimmed.
    const int width = driver.screenSize().width();
    const auto at = [width](const std::vector<uint32_t>& pixels, QPoint point) {
        return pixels[std::size_t(point.y()) * width + point.x()] & 0xffffff;
    };
    const QPoint inCorner = area.topLeft() + QPoint(50, 50);
    const QPoint inMiddle = area.center();
    const QPoint handle = area.topLeft() + QPoint(2, 2);  // inside the corner's white handle
    const auto shown = driver.settledScreen([&](const std::vector<uint32_t>& pixels) {
        return panel->isVisible() && at(pixels, handle) == 0xffffff;
    });
    ASSERT_FALSE(shown.empty());
    saveScreen("hidpi-area");
    EXPECT_TRUE(isNear(at(shown, inCorner), 0x3050c0)) << "top left: " << std::hex << at(shown, inCorner);
    EXPECT_TRUE(isNear(at(shown, inMiddle), 0xc03030)) << "middle: " << std::hex << at(shown, inMiddle);

    driver.moveTo(area.center() + QPoint(1, 1));  // the centre of an even-sized area
    ASSERT_NO_FATAL_FAILURE(recordTheAreaForASecond());
    driver.destroy(corner);
    driver.destroy(inArea);

    const auto probe = probeWhenReady(handedOff.front(), {{50, 50}, {500, 300}, {990, 590}});
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(QSize(probe.width, probe.height), area.size());
    ASSERT_EQ(probe.samples.size(), 1u);
    EXPECT_TRUE(isNear(probe.samples[0][0], 0x3050c0)) << "top left: " << std::hex << probe.samples[0][0];
    EXPECT_TRUE(isNear(probe.samples[0][1], 0xc03030)) << "middle: " << std::hex << probe.samples[0][1];
    EXPECT_TRUE(isNear(probe.samples[0][2], 0xc03030)) << "bottom right: " << std::hex << probe.samples[0][2];

    const auto meta = RecordingMetadata::read(metadataPath(handedOff.front()));
    ASSERT_TRUE(meta);
    EXPECT_EQ(QSize(meta->displayWidth, meta->displayHeight), area.size());
    EXPECT_EQ(QSize(meta->displayPointWidth, meta->displayPointHeight), area.size());
    ASSERT_FALSE(meta->moves.empty());
    for (const auto& move : meta->moves) {
        ASSERT_NEAR(move.x, 0.5, 0.002) << "at " << move.t << " s";
        ASSERT_NEAR(move.y, 0.5, 0.002) << "at " << move.t << " s";
    }
}

// Two displays side by side, each 1920 × 2160 pixels: Qt keeps the second's
// top-left corner where the display has it and halves what lies on it. An
// area drawn on the second display shows that display's screen under the
// overlay and is recorded from there.
TEST_F(HiDpiFlowTest, AnAreaOnTheSecondDisplayIsThatDisplaysPixels)
{
    if (QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--version")}) != 0)
        GTEST_SKIP() << "xrandr is not installed";
    const auto monitor = [](const char* name, const char* geometry, const char* output) {
        return QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QLatin1String(name),
                                                            QLatin1String(geometry), QLatin1String(output)}) == 0;
    };
    struct Split {
        ~Split()
        {
            for (const char* name : {"OSTREL-B", "OSTREL-A"})
                QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QLatin1String(name)});
            waitUntil([] { return QGuiApplication::screens().size() == 1; });
        }
    } split;
    ASSERT_TRUE(monitor("OSTREL-A", "1920/508x2160/572+0+0", "screen")
                && monitor("OSTREL-B", "1920/508x2160/572+1920+0", "none")
                && waitUntil([] { return QGuiApplication::screens().size() == 2; }))
        << "the screen did not split in two";
    const QRect area(2300, 400, 1000, 600);
    driver.createWindow(area, 0xc03030, {.title = "Red"});
    driver.createWindow(QRect(area.topLeft(), QSize(100, 100)), 0x3050c0, {.title = "Blue"});
    openBar();
    armWithClick(2, SelectionMode::Region);
    ASSERT_EQ(flow->selection().views().size(), 2u);
    driver.moveTo(area.topLeft() + QPoint(1, 0));
    driver.moveTo(area.topLeft());
    driver.drag(area.topLeft(), area.topLeft() + QPoint(area.width(), area.height()));
    SelectionView* second = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        second = flow->selection().activeView();
        return second && second->selectionRect() && *second->selectionRect() == QRectF(190, 200, 500, 300);
    })) << "the drag made no 500 × 300 point area at (190, 200) of the second display";

    const int width = driver.screenSize().width();
    const auto at = [width](const std::vector<uint32_t>& pixels, QPoint point) {
        return pixels[std::size_t(point.y()) * width + point.x()] & 0xffffff;
    };
    const QPoint handle = area.topLeft() + QPoint(2, 2);
    const auto shown = driver.settledScreen(
        [&](const std::vector<uint32_t>& pixels) { return at(pixels, handle) == 0xffffff; });
    ASSERT_FALSE(shown.empty());
    saveScreen("hidpi-second-display");
    EXPECT_TRUE(isNear(at(shown, area.topLeft() + QPoint(50, 50)), 0x3050c0))
        << "top left: " << std::hex << at(shown, area.topLeft() + QPoint(50, 50));
    EXPECT_TRUE(isNear(at(shown, area.center()), 0xc03030)) << "middle: " << std::hex << at(shown, area.center());

    ASSERT_NO_FATAL_FAILURE(recordTheAreaForASecond());
    const auto probe = probeWhenReady(handedOff.front(), {{50, 50}, {500, 300}});
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(QSize(probe.width, probe.height), area.size());
    ASSERT_EQ(probe.samples.size(), 1u);
    EXPECT_TRUE(isNear(probe.samples[0][0], 0x3050c0)) << "top left: " << std::hex << probe.samples[0][0];
    EXPECT_TRUE(isNear(probe.samples[0][1], 0xc03030)) << "middle: " << std::hex << probe.samples[0][1];
}

// Window mode finds a window where the display shows it and reads out its
// size in pixels; display mode reads out the display's pixels.
TEST_F(HiDpiFlowTest, WindowAndDisplayReadoutsAreTheDisplaysPixels)
{
    const QRect frame(1600, 1000, 600, 400);
    ASSERT_NO_FATAL_FAILURE(armWindowsOver(frame));
    const xcb_window_t window = tealWindow;
    SelectionView* view = windowOverlay;
    const auto item = std::find_if(view->items().begin(), view->items().end(),
                                   [&](const SelectionView::Item& each) { return each.id == window; });
    ASSERT_NE(item, view->items().end());
    EXPECT_EQ(item->global, frame);
    ASSERT_EQ(item->rect, QRectF(800, 500, 300, 200)) << "the overlay does not lay the window out where it is";
    driver.moveTo(frame.center() - QPoint(1, 1));
    driver.moveTo(frame.center());
    ASSERT_TRUE(waitUntil([&] { return view->hoveredWindow() == window; }))
        << "the window under the pointer is not the one hovered";
    // Cut out of the dimming and tinted: the window's own colour shows through.
    const int width = driver.screenSize().width();
    const auto at = [width](const std::vector<uint32_t>& pixels, QPoint point) {
        return pixels[std::size_t(point.y()) * width + point.x()] & 0xffffff;
    };
    const QPoint inWindow = frame.topLeft() + QPoint(20, 20);
    const QPoint onFrame = frame.topLeft() + QPoint(2, 2);  // the accent frame drawn round it
    const auto shown = driver.settledScreen(
        [&](const std::vector<uint32_t>& pixels) { return at(pixels, onFrame) == 0x3d7dff; });
    ASSERT_FALSE(shown.empty());
    saveScreen("hidpi-window");
    EXPECT_TRUE(red(at(shown, inWindow)) < 100 && green(at(shown, inWindow)) > 120)
        << "the window's teal does not show in its cut-out: " << std::hex << at(shown, inWindow);
    controller().cancel();
    ASSERT_TRUE(waitUntil([&] { return flow->selection().views().empty(); }));
    driver.destroy(window);

    openBar();
    armWithClick(0, SelectionMode::Display);
    view = flow->selection().views().front();
    ASSERT_EQ(view->items().size(), 1u);
    EXPECT_EQ(view->items().front().global, QRect(QPoint(0, 0), driver.screenSize()));
    driver.moveTo(QPoint(1000, 700));
    driver.moveTo(QPoint(1001, 700));
    const QRectF start = view->hoverLayoutOf(view->items().front()).start;
    const QPoint button = onScreenPixels(view->mapToGlobal(QPointF(start.left() + 10, start.center().y()).toPoint()));
    ASSERT_FALSE(driver.settledScreen([&](const std::vector<uint32_t>& pixels) {
        return at(pixels, button) == 0x3d7dff;
    }).empty()) << "the display's start button never showed";
    saveScreen("hidpi-display");
    controller().cancel();
}

// The window's resize menu, "Custom…": the dialog says its numbers are
// pixels, starts at the window's size in pixels, and a size typed there is
// the size in pixels the window takes (the recording's own size).
TEST_F(HiDpiFlowTest, TheCustomWindowSizeIsInTheDisplaysPixels)
{
    const QRect frame(1600, 1000, 600, 400);
    ASSERT_NO_FATAL_FAILURE(armWindowsOver(frame));
    const xcb_window_t window = tealWindow;
    SelectionView* view = windowOverlay;
    driver.moveTo(frame.center() - QPoint(1, 1));
    driver.moveTo(frame.center());
    ASSERT_TRUE(waitUntil([&] { return view->hoveredWindow() == window && view->resizableHover(); }))
        << "the window under the pointer is not offered for resizing";
    const auto item = [&] {
        return *std::find_if(view->items().begin(), view->items().end(),
                             [&](const SelectionView::Item& each) { return each.id == window; });
    };

    // Inside the menu's and then the dialog's own loops: "Custom…" clicked,
    // then the dialog read, the size typed in and Resize pressed.
    QStringList said;
    QStringList shownSize;
    bool clicked = false; // once: a second click would land on the dialog
    QTimer act;
    act.setInterval(20);
    QObject::connect(&act, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            if (!menu->windowHandle() || !menu->windowHandle()->isExposed())
                return;
            for (QAction* action : menu->actions()) {
                if (action->text() == QStringLiteral("Custom\u2026") && !clicked) {
                    clicked = true;
                    const QRect place = menu->actionGeometry(action);
                    driver.click(onScreenPixels(menu->mapToGlobal(place.center())));
                }
            }
            return;
        }
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->windowTitle() != QStringLiteral("Resize window"))
            return;
        act.stop();
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            said.append(label->text());
        dialog->grab().save(
            ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER "/hidpi-custom-window-size.png")));
        const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
        for (QLineEdit* field : fields)
            shownSize.append(field->text());
        if (fields.size() == 2) {
            fields[0]->setText(QStringLiteral("800"));
            fields[1]->setText(QStringLiteral("500"));
        }
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Resize"))
                button->click();
        }
    });
    act.start();
    const QPointF readout = view->hoverLayoutOf(item()).size.center();
    driver.click(onScreenPixels(view->mapToGlobal(readout.toPoint())));
    ASSERT_TRUE(waitUntil([&] { return !act.isActive(); })) << "the custom size dialog never showed";
    EXPECT_TRUE(said.contains(QStringLiteral("Size in pixels. The recording has this size."))) << said.join(" | ").toStdString();
    EXPECT_EQ(shownSize, (QStringList{"600", "400"}));
    EXPECT_TRUE(waitUntil([&] { return item().global.size() == QSize(800, 500); }))
        << "the window is " << item().global.width() << " × " << item().global.height();
    controller().cancel();
    driver.destroy(window);
}

} // namespace
} // namespace ostrel
