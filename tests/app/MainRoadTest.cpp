// The main road end to end on the test display, with the application's own
// objects: the shell's services record three seconds of the display while
// XTest clicks and types in another program and the audio server's sine
// source plays the microphone; the hand-off opens an editor tab; the clip is
// split and given a pause and a zoom through the model; the export sheet's
// run writes MP4, GIF and transparent MOV, and FFmpeg checks each file.

#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "app/EditorTabsModel.h"
#include "app/EditorTabsRoot.h"
#include "app/EditorWindowController.h"
#include "app/PermissionsWindow.h"
#include "app/RecordingCaptureFlow.h"
#include "canvas/EditorView.h"
#include "captureflow/BarButton.h"
#include "captureflow/CaptureBar.h"
#include "captureflow/CaptureFlowController.h"
#include "captureflow/CaptureSelectionController.h"
#include "captureflow/FloatingPanel.h"
#include "captureflow/LiveCaptureFlow.h"
#include "captureflow/SelectionView.h"
#include "xdisplay/XTestClient.h"
#include "chrome/ChromeTestSupport.h"
#include "chrome/EditorToolbar.h"
#include "chrome/ExportPanel.h"
#include "chrome/ExportPlan.h"
#include "chrome/ExportRun.h"
#include "chrome/ToolbarButton.h"
#include "common/TempDir.h"
#include "editor/EditorModel.h"
#include "export/MediaFixtures.h"
#include "platform/desktop/AppSettings.h"
#include "storage/ProjectSaver.h"
#include "storage/RecordingStore.h"
#include "storage/ScriptedSaveDialogs.h"
#include "common/HangLimit.h"

#include <QDir>
#include <QPushButton>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ostrel::test {
namespace {

QPoint centreOf(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// Runs ffmpeg on the file; its standard output, or none when it failed or
// reported any error while decoding.
std::optional<QByteArray> ffmpegOutput(const QStringList& arguments)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-nostdin"} + arguments);
    if (!ffmpeg.waitForFinished(test::hangLimitMs()) || ffmpeg.exitStatus() != QProcess::NormalExit
        || ffmpeg.exitCode() != 0)
        return std::nullopt;
    const QByteArray errors = ffmpeg.readAllStandardError();
    if (!errors.trimmed().isEmpty()) {
        ADD_FAILURE() << "ffmpeg: " << errors.toStdString();
        return std::nullopt;
    }
    return ffmpeg.readAllStandardOutput();
}

// Every frame of the file at a steady rate, shrunk to a small grey picture
// (a GIF's long frames are repeated as a player shows them).
constexpr int thumbWidth = 64;
constexpr int thumbHeight = 36;
std::vector<QByteArray> thumbnails(const QString& path, int fps)
{
    const std::optional<QByteArray> raw =
        ffmpegOutput({"-i", path, "-vf", QStringLiteral("fps=%1,scale=%2:%3,format=gray").arg(fps).arg(thumbWidth).arg(thumbHeight),
                      "-f", "rawvideo", "-"});
    std::vector<QByteArray> frames;
    if (!raw)
        return frames;
    const int size = thumbWidth * thumbHeight;
    for (qsizetype at = 0; at + size <= raw->size(); at += size)
        frames.push_back(raw->mid(at, size));
    return frames;
}

double meanDifference(const QByteArray& a, const QByteArray& b)
{
    double total = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        total += std::abs(int(uchar(a[i])) - int(uchar(b[i])));
    return total / double(a.size());
}

class MainRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the test display";
        ASSERT_TRUE(driver.ok());
        AppSettings::registerDefaults();
        AppSettings::setValue("recordingCountdown", 0);
        AppSettings::setValue(PermissionsWindow::primedKey, true);
        // The microphone chosen on an earlier run: the audio server's sine.
        AppSettings::setValue("audioDeviceID", "ostrel_microphone");
        AppSettings::remove("exportDirectory");
        ProjectSaver::setDialogs(dialogs);
        EditorView::installExportDelivery(delivery);

        const QSize screen = driver.screenSize();
        desktop = driver.createWindow(QRect(QPoint(0, 0), screen), 0xffffff, {.title = "Desktop", .receivesInput = true});
        driver.lower(desktop);
        other = driver.createWindow(QRect(200, 150, 900, 600), 0x000000, {.title = "Another program", .receivesInput = true});

        services = std::make_unique<AppServices>([] { return std::make_unique<RecordingCaptureFlow>(); },
                                                 [] { return std::optional<QString>(); });
        AppServices::setShared(services.get());
    }

    void TearDown() override
    {
        services.reset();
        EditorView::installExportDelivery(nullptr);
        ProjectSaver::setDialogs(nullptr);
        if (driver.ok()) {
            if (other)
                driver.destroy(other);
            if (desktop)
                driver.destroy(desktop);
        }
        QDir(RecordingStore::unsavedDirectory()).removeRecursively();
    }

    // Records three seconds of the display, as a person would through the
    // capture bar, and returns the editor tab the hand-off opened.
    EditorView* recordAndOpen()
    {
        auto& flow = static_cast<RecordingCaptureFlow&>(services->flow());
        LiveCaptureFlow& live = flow.live();
        flow.begin();
        if (!waitUntil([&] {
                return live.panel().isVisible() && !live.panel().isEntering() && live.bar().modeButton(0)->isVisible();
            }))
            return nullptr;
        driver.click(centreOf(live.bar().modeButton(0)));
        if (!waitUntil([&] {
                return !live.selection().views().empty() && live.selection().views().front()->isVisible()
                    && live.selection().model().mode == SelectionMode::Display;
            }))
            return nullptr;
        driver.click(QPoint(960, 900)); // picks the display
        if (!waitUntil([&] { return live.controller().isRecording(); })) {
            ADD_FAILURE() << "not recording";
            return nullptr;
        }

        // The other program's picture changes all the time, so a held frame
        // is told apart from playback.
        QElapsedTimer recording;
        recording.start();
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const uint32_t level = uint32_t(recording.elapsed() / 4) % 256;
            driver.setColour(other, level * 0x010101u);
        });
        ticker.start(15);
        driver.focus(other);
        driver.click(QPoint(500, 400));
        driver.keyDown(xkey::ControlLeft);
        driver.tap(xkey::S);
        driver.keyUp(xkey::ControlLeft);
        driver.tap(xkey::A);
        driver.click(QPoint(700, 500));
        if (!waitUntil([&] { return recording.elapsed() >= 3000; }))
            return nullptr;
        driver.pressStopKey();
        ticker.stop();

        EditorView* view = nullptr;
        if (!waitUntil(
                [&] {
                    const auto& tabs = services->editorWindow().tabsModel().tabs();
                    EditorTabsRoot* root = services->editorWindow().root();
                    view = tabs.isEmpty() || !root ? nullptr : root->editorView(tabs.front().id);
                    return view && view->isLoaded();
                })) {
            ADD_FAILURE() << "no editor tab";
            return nullptr;
        }
        return view;
    }

    // Exports through the tab's export sheet, as the toolbar opens it.
    QString exportThroughTheSheet(EditorView& view, ExportContainer container, int fps)
    {
        view.toolbar()->exportButton()->click();
        ExportPanel* sheet = view.exportSheet();
        if (!sheet) {
            ADD_FAILURE() << "no export sheet";
            return {};
        }
        sheet->chooseContainer(container);
        sheet->chooseFps(fps);
        sheet->chooseResolution(720);
        sheet->chooseQuality(ExportQuality::Low);
        sheet->chooseDestination(ExportDestination::File);
        sheet->chooseIncludeAudio(true);
        const QString target = dir.file("Main road." + ExportChoices::rawValue(container));
        delivery->target = target;
        sheet->pressPrimary();
        EXPECT_TRUE(view.exportRun().busy());
        EXPECT_TRUE(waitUntil([&] { return !view.exportRun().busy() && !view.exportSheet(); }));
        EXPECT_FALSE(view.exportRun().errorMessage()) << view.exportRun().errorMessage().value_or("").toStdString();
        EXPECT_TRUE(!delivery->revealed.empty() && delivery->revealed.back() == target) << "the file is shown";
        return target;
    }

    // What every export must show: it decodes cleanly, lasts as long as
    // the timeline's output within a frame, and holds the pause.
    void checkExport(const QString& path, const EditorModel& model, int fps, bool audio, double tolerance)
    {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(ffmpegOutput({"-i", path, "-f", "null", "-"})) << "decodes without error";
        const MediaProbe probe = test::probe(path);
        ASSERT_TRUE(probe.video);
        const double length = ExportPlan::outputDuration(model.clips(), model.activeDwells());
        const double duration = probe.video->durationSeconds > 0 ? probe.video->durationSeconds : probe.durationSeconds;
        EXPECT_NEAR(duration, length, tolerance);
        EXPECT_EQ(probe.audio.has_value(), audio);

        const std::vector<QByteArray> frames = thumbnails(path, fps);
        ASSERT_GE(frames.size(), size_t(length * fps) - 1);
        const auto at = [&](double seconds) { return frames.at(size_t(std::lround(seconds * fps))); };
        // The pause runs from 1.0 s to 1.5 s of the output: one picture.
        const QByteArray held = at(pauseAt + 1.0 / fps);
        for (double t = pauseAt + 1.0 / fps; t < pauseAt + pauseLength - 1.0 / fps; t += 1.0 / fps)
            EXPECT_LT(meanDifference(held, at(t)), 1.0) << "at " << t << " s";
        // Outside it the picture moves: any change before or after the pause
        // counts. A busy machine may have captured fewer pictures, and the
        // other program's picture changes only once this test's clicks and
        // keys at the recording's start are through.
        double moved = 0;
        for (size_t index = 1; index < frames.size(); ++index) {
            const double t = double(index) / fps;
            if (t < pauseAt || t > pauseAt + pauseLength + 1.0 / fps)
                moved = std::max(moved, meanDifference(frames.front(), frames[index]));
        }
        EXPECT_GT(moved, 2.0) << "the recording moves outside the pause";
    }

    static constexpr double pauseAt = 1.0;
    static constexpr double pauseLength = 0.5;

    TempDir dir;
    XTestClient driver;
    xcb_window_t desktop = 0;
    xcb_window_t other = 0;
    std::shared_ptr<ScriptedSaveDialogs> dialogs = std::make_shared<ScriptedSaveDialogs>();
    std::shared_ptr<FakeExportDelivery> delivery = std::make_shared<FakeExportDelivery>();
    std::unique_ptr<AppServices> services;
};

TEST_F(MainRoadTest, RecordEditAndExportMp4GifAndTransparentMov)
{
    EditorView* view = recordAndOpen();
    ASSERT_NE(view, nullptr);
    EditorModel& model = *view->model();
    ASSERT_GT(view->duration(), 2.5);
    ASSERT_EQ(model.clips().size(), 1u);
    ASSERT_FALSE(model.audioTracks().empty()) << "the microphone was recorded";

    model.splitClip(2.0);
    ASSERT_EQ(model.clips().size(), 2u);
    model.setDwells({Dwell{QUuid::createUuid(), pauseAt, pauseLength}});
    ZoomSegment zoom;
    zoom.start = 2.0;
    zoom.end = 2.6;
    zoom.level = 1.6;
    zoom.mode = ZoomMode::Manual;
    model.setZoomSegments({zoom});

    checkExport(exportThroughTheSheet(*view, ExportContainer::Mp4, 30), model, 30, true, 1.0 / 30 + 1e-6);
    // GIF delays are whole hundredths of a second.
    checkExport(exportThroughTheSheet(*view, ExportContainer::Gif, 10), model, 10, false, 1.0 / 10 + 0.011);

    model.setBgType(BackgroundType::None);
    const QString mov = exportThroughTheSheet(*view, ExportContainer::Mov, 30);
    checkExport(mov, model, 30, true, 1.0 / 30 + 1e-6);
    const MediaProbe probe = test::probe(mov);
    ASSERT_TRUE(probe.video);
    EXPECT_TRUE(probe.video->pixelFormat.contains("yuva")) << probe.video->pixelFormat.toStdString();
    // The corner lies outside the card: transparent.
    const std::optional<QByteArray> alpha =
        ffmpegOutput({"-i", mov, "-frames:v", "1", "-vf", "alphaextract,format=gray", "-f", "rawvideo", "-"});
    ASSERT_TRUE(alpha && !alpha->isEmpty());
    EXPECT_LT(uchar(alpha->at(0)), 16);
}

// The capture bar's "Restart app" leaves through the quit guard: an unsaved
// recording in a tab is asked about, and cancelling keeps everything.
TEST_F(MainRoadTest, RestartAppAsksAboutUnsavedWorkFirst)
{
    AppDelegate delegate(*services);
    const QString movie = RecordingStore::unsavedDirectory() + "/Unsaved.mov";
    ASSERT_TRUE(QDir().mkpath(RecordingStore::unsavedDirectory()));
    QFile file(movie);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("media");
    file.close();
    services->editorWindow().open(Recording{movie, std::nullopt});

    auto& flow = static_cast<RecordingCaptureFlow&>(services->flow());
    LiveCaptureFlow& live = flow.live();
    live.controller().debugForceScreenWarning = true;
    flow.begin();
    QPushButton* restart = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        emit live.controller().changed(); // the bar reads the forced warning again
        for (QPushButton* button : live.bar().findChildren<QPushButton*>())
            if (button->text() == "Restart app" && button->isVisible())
                restart = button;
        return restart != nullptr;
    })) << [&] {
        std::string seen = live.panel().isVisible() ? "panel shown:" : "panel hidden:";
        for (QPushButton* button : live.bar().findChildren<QPushButton*>())
            seen += " [" + button->text().toStdString() + (button->isVisible() ? "" : " hidden") + "]";
        return seen;
    }();
    dialogs->answers = {1}; // Cancel
    restart->click();
    ASSERT_EQ(dialogs->asked.size(), 1);
    EXPECT_EQ(dialogs->asked[0].message, QString::fromUtf8("Do you want to save the recording \u201CUnsaved\u201D?"));
    EXPECT_TRUE(QFileInfo::exists(movie));
    EXPECT_EQ(services->editorWindow().tabsModel().tabs().size(), 1);
    live.controller().debugForceScreenWarning = false;
    flow.hideCaptureBar();
}

} // namespace
} // namespace ostrel::test
