// The editor tab on a generated recording under the test display: the
// self-test scripts end to end (the tab's smoke tests), opening a project
// whose stored state cannot be read, one import for many tabs, the crop
// conversions and screenshots of the tab's main states.

#include "EditorViewFixture.h"
#include "FakeTaskClock.h"

#include "canvas/CanvasEditing.h"
#include "canvas/CanvasOverlay.h"
#include "canvas/EditorSelfTests.h"
#include "canvas/EditorView.h"
#include "canvas/PlaybackTransport.h"
#include "chrome/EditorToolbar.h"
#include "common/CpuContention.h"
#include "common/EditPlayback.h"
#include "common/MonitorRecorder.h"
#include "common/OwnAudioServer.h"
#include "common/TempDir.h"
#include "editor/EditorModel.h"
#include "settingspanel/PanelSection.h"
#include "settingspanel/LayoutGroup.h"
#include "settingspanel/PanelSelection.h"
#include "settingspanel/SettingsPanel.h"
#include "model/RecordingMetadata.h"
#include "platform/desktop/AppNotifications.h"
#include "platform/desktop/AppSettings.h"
#include "platform/desktop/DebugDiag.h"
#include "platform/media/player/MediaPlayer.h"
#include "preview/GlPreviewView.h"
#include "storage/PresetStore.h"
#include "uikit/FSwitch.h"
#include "uikit/Theme.h"
#include "storage/ProjectPackage.h"
#include "storage/ProjectSaver.h"
#include "storage/ScriptedSaveDialogs.h"
#include "timeline/TimelineCanvas.h"
#include "timeline/TimelineController.h"
#include "timeline/TimelineState.h"
#include "timeline/TimelineView.h"
#include "common/HangLimit.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <optional>
#include <utility>
#include <vector>
#include <QWindow>

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// Where the camera bubble lies on the canvas, found by hit testing.
std::optional<QPoint> cameraBubblePoint(EditorView& view)
{
    const QSizeF size = view.overlay()->viewSize();
    for (int y = int(size.height()) - 2; y > 0; y -= 4)
        for (int x = int(size.width()) - 2; x > 0; x -= 4)
            if (view.canvas().isOverCameraBubble(QPointF(x, y), size))
                return QPoint(x - 20, y - 20);
    return std::nullopt;
}

QStringList logLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

using EditorViewTest = EditorViewFixture;

TEST_F(EditorViewTest, SelfTestsRunEndToEndAndLogWhatTheySee)
{
    const QString log = dir.path() + "/diag.log";
    const QStringList arguments{"ostrel", "--diag-ann", "--diag-ann-sel", "--diag-mask", "--diag-mask-sel",
                                "--diag-cut", "--diag-undo", "--diag-camera", "--diag-anim-hold", "--diag-dwell"};
    DebugDiag::setTestOverride(DebugDiag::TestOverride{log, arguments});
    EditorSelfTests::setArgumentsForTesting(arguments);
    QUndoStack undo;
    auto view = open(Recording{movie, std::nullopt}, &undo);
    EditorModel& model = *view->model();
    EXPECT_FALSE(model.enterHold()); // "--diag-anim-hold" needs "--diag-anim-fx"
    // The scripted checks run one after another on the tab's own timers; a
    // machine busy with other work stretches them well past their 8 s alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logLines(log).filter("diag-undo: after undo").size() == 1; },
        test::hangLimitMs()));

    const QStringList lines = logLines(log);
    EXPECT_TRUE(lines.contains(QString::fromUtf8("cut: clips=[\"0.0–2.0\", \"2.0–4.0\"]"))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("diag-undo: padding before = 0.15, manager=true"));
    EXPECT_TRUE(lines.contains("diag-undo: after change = 0.2, canUndo=true"));
    EXPECT_TRUE(lines.contains("diag-undo: after undo = 0.15, canRedo=true"));
    const int camera = lines.indexOf("CAMERA:");
    ASSERT_GE(camera, 0);
    EXPECT_TRUE(lines.at(camera + 301).startsWith("15.00 z="));

    ASSERT_EQ(model.annotations().size(), 3u);
    EXPECT_EQ(model.annotations()[1].text, "And here");
    EXPECT_DOUBLE_EQ(model.annotations()[1].start, 2.0);
    EXPECT_DOUBLE_EQ(model.annotations()[2].end, 4.0);
    EXPECT_EQ(view->state().selection.annotationID, model.annotations()[0].id);
    ASSERT_EQ(model.masks().size(), 4u);
    EXPECT_EQ(view->state().selection.maskID, model.masks()[0].id);
    ASSERT_EQ(model.dwells().size(), 1u);
    EXPECT_DOUBLE_EQ(model.dwells()[0].time, 2.0);
    EXPECT_TRUE(view->state().cutMode);
    EXPECT_DOUBLE_EQ(view->transport().current(), 1.0);

    QTest::qWait(300);
    saveScreenshot(*view, "mask-selected");
    // Double-click the first annotation to edit it in place.
    view->state().selection.maskID.reset();
    view->state().touch();
    CanvasOverlay& overlay = *view->overlay();
    const auto centre = view->canvas().annotationCenter(model.annotations()[0].id, overlay.viewSize());
    ASSERT_TRUE(centre);
    QTest::mouseDClick(&overlay, Qt::LeftButton, {}, centre->toPoint());
    // A real double click ends with its release, which QTest leaves out.
    QTest::mouseRelease(&overlay, Qt::LeftButton, {}, centre->toPoint());
    ASSERT_EQ(view->state().editingAnnotationID, model.annotations()[0].id);
    ASSERT_TRUE(overlay.textField()->isVisible());
    QTest::qWait(200);
    saveScreenshot(*view, "annotation-edited");
    QTest::keyClick(overlay.textField(), Qt::Key_Return);
    EXPECT_FALSE(view->state().editingAnnotationID);
    saveScreenshot(*view, "annotation-selected");
}

TEST_F(EditorViewTest, PlaysAndStopsAtTheEnd)
{
    auto view = open(Recording{movie, std::nullopt});
    QTest::qWait(200);
    saveScreenshot(*view, "idle");
    // The look group's column is the panel's surface, as the rail beside it,
    // not the window's colour.
    const QImage panel = view->inspector()->grab().toImage();
    EXPECT_EQ(panel.pixelColor(SettingsPanel::railWidth + 8, 4).rgb(), Theme::panelSurface().rgb());
    EXPECT_DOUBLE_EQ(view->duration(), 4.0);
    ASSERT_EQ(view->model()->clips().size(), 1u);
    EXPECT_TRUE(view->model()->lastSavedState);
    view->seek(3.0);
    view->togglePlay();
    EXPECT_TRUE(view->transport().isPlaying());
    EXPECT_TRUE(view->timelineState().isPlaying());
    QTest::qWait(300);
    saveScreenshot(*view, "playing");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->transport().isPlaying(); }, test::hangLimitMs()));
    EXPECT_DOUBLE_EQ(view->transport().current(), 4.0);
    EXPECT_FALSE(view->timelineState().isPlaying());
    EXPECT_DOUBLE_EQ(view->timelineState().current(), 4.0);
}

// Played start to end over every kind of edit (1× meeting 2×, 2× meeting
// 1×, a gap, a pause), the tab's sound plays the edit's stretches of the
// source in order, nothing of what is cut and nothing past the edit's end,
// and is silent for the pause exactly where it lies. How long each part
// sounds depends on how busy the machine is (the sound skips ahead to meet a
// late picture): the playback benchmark measures that.
TEST_F(EditorViewTest, PlaybackSoundCrossesEveryKindOfEdit)
{
    if (!PulseConnection::shared(nullptr))
        GTEST_SKIP() << "no audio server";
    const QString screen = makeToneRecording(dir.path(), test::hangLimitMs());
    ASSERT_FALSE(screen.isEmpty());
    auto view = open(Recording{screen, std::nullopt});
    EditorModel& model = *view->model();
    ASSERT_EQ(view->transport().companions().trackPlayers().size(), 1u);
    const QPointer<player::TransportPlayer> track = view->transport().companions().trackPlayers()[0].player;
    ASSERT_TRUE(QTest::qWaitFor([&] { return track && track->item(); }, test::hangLimitMs()));
    editWithEveryKindOfJoin(model, 0.5);
    MonitorRecorder recorder;
    ASSERT_TRUE(recorder.isRecording());
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.received() > 0; }, test::hangLimitMs()));
    view->seek(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->mainPlayer()->isSeeking(); }, test::hangLimitMs()));
    saveScreenshot(*view, "edit-before-playing");

    recorder.take();
    view->togglePlay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->transport().isPlaying(); }, test::hangLimitMs()));
    const std::vector<float> heard = recorder.take();

    const std::vector<HeardStretch> stretches = heardStretches(heard);
    std::string order;
    for (const HeardStretch& h : stretches)
        order += std::string(" ") + toneStretches[h.stretch].name + " (" + std::to_string(h.frames / 48) + " ms);";
    SCOPED_TRACE("heard:" + order);
    // Each stretch the edit plays, once and in order: the source's run
    // through the clips at their speeds and across the cut gap.
    std::vector<int> played;
    for (const HeardStretch& h : stretches)
        if (played.empty() || played.back() != h.stretch)
            played.push_back(h.stretch);
    EXPECT_EQ(played, (std::vector<int>{0, 1, 2, beforePauseStretch, afterPauseStretch}))
        << "neither the cut gap (" << cutStretch << ") nor what lies past the edit's end (" << pastEndStretch
        << ") is heard";
    // The pause is silent, between the sound before it and the sound after
    // it (a pause put at another join would have the two sound together).
    EXPECT_TRUE(pauseSilence(heard, stretches, 48 * 5)) << "no silence between the sound before the pause and after it";
}

// Playback started from the end starts over at the trim start: a seek and a
// start in one go, whose picture lands later than the sound (here with the
// main thread kept busy in long stretches, as slow repaints keep it on a
// loaded machine, and the tab's threads on a CPU shared with busy ones). The
// track starts with the picture: it is not paused at its own start and never
// sought back behind the picture. How long the sound breaks under such load
// is the playback benchmark's figure.
TEST_F(EditorViewTest, PlaybackFromTheEndStartsTheSoundWithThePicture)
{
    if (!PulseConnection::shared(nullptr))
        GTEST_SKIP() << "no audio server";
    const QString screen = makeToneRecording(dir.path(), test::hangLimitMs());
    ASSERT_FALSE(screen.isEmpty());

    CpuContention busy(2);
    auto view = open(Recording{screen, std::nullopt});
    PlaybackTransport& transport = view->transport();
    EditorModel& model = *view->model();
    ASSERT_EQ(transport.companions().trackPlayers().size(), 1u);
    const QPointer<player::TransportPlayer> track = transport.companions().trackPlayers()[0].player;
    ASSERT_TRUE(QTest::qWaitFor([&] { return track && track->item(); }, test::hangLimitMs()));
    view->seek(model.trimEnd());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->mainPlayer()->isSeeking(); }, test::hangLimitMs()));

    QTimer hog;
    hog.setInterval(0);
    QObject::connect(&hog, &QTimer::timeout, [] {
        QElapsedTimer stretch;
        stretch.start();
        while (stretch.elapsed() < 200) {
        }
    });
    // The track's time at every report of the picture while playing.
    std::vector<double> trackTimes;
    QObject::connect(view->mainPlayer(), &player::TransportPlayer::timeReported, [&] {
        if (transport.isPlaying() && track)
            trackTimes.push_back(track->currentTimeSeconds());
    });
    hog.start();
    view->togglePlay();
    // Until the picture's seek to the start is on its way, the player's
    // time still reads the end: 2 s along is 2 s after it started over.
    bool startedOver = false;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const double t = view->mainPlayer()->currentTimeSeconds();
        startedOver = startedOver || t < 1.0;
        return startedOver && t > 2.0;
    }, test::hangLimitMs()));
    hog.stop();
    EXPECT_GT(track->rate(), 0.0f) << "the track plays";
    EXPECT_TRUE(track->playsProgram());
    view->togglePlay();
    ASSERT_GT(trackTimes.size(), 2u);
    for (size_t i = 1; i < trackTimes.size(); ++i)
        ASSERT_GE(trackTimes[i], trackTimes[i - 1]) << "sought back at report " << i;
    EXPECT_GT(trackTimes.back(), 1.0);
}

// Whether the audio server plays a stream of this program's.
bool serverPlaysOurStream()
{
    QProcess pactl;
    pactl.start("pactl", {"list", "short", "sink-inputs"});
    return pactl.waitForFinished() && !pactl.readAllStandardOutput().trimmed().isEmpty();
}

// The audio server restarts while a recording is open in its tab: the next
// Play is heard again, with the app's stream on the server.
TEST_F(EditorViewTest, PlaybackIsHeardAgainAfterTheAudioServerRestarts)
{
    if (!PulseConnection::shared(nullptr))
        GTEST_SKIP() << "no audio server";
    if (!test::OwnAudioServer::canRestart())
        GTEST_SKIP() << "the test's audio server cannot be restarted here";
    const QString screen = makeToneRecording(dir.path(), test::hangLimitMs());
    ASSERT_FALSE(screen.isEmpty());
    auto view = open(Recording{screen, std::nullopt});
    ASSERT_EQ(view->transport().companions().trackPlayers().size(), 1u);
    const QPointer<player::TransportPlayer> track = view->transport().companions().trackPlayers()[0].player;
    ASSERT_TRUE(QTest::qWaitFor([&] { return track && track->item(); }, test::hangLimitMs()));
    auto hearsTheTone = [] {
        MonitorRecorder recorder;
        return recorder.isRecording() && QTest::qWaitFor([&] {
            size_t loud = 0;
            const std::vector<float> heard = recorder.peek();
            for (size_t i = 0; i + 1 < heard.size(); i += 2)
                loud += std::abs(heard[i]) > 0.01f;
            return loud > size_t(0.2 * 48000);
        }, test::hangLimitMs());
    };
    view->togglePlay();
    ASSERT_TRUE(hearsTheTone());
    view->togglePlay();

    QString error;
    ASSERT_TRUE(test::OwnAudioServer::restart(&error)) << error.toStdString();
    view->seek(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->mainPlayer()->isSeeking(); }, test::hangLimitMs()));
    view->togglePlay();
    EXPECT_TRUE(QTest::qWaitFor(serverPlaysOurStream, test::hangLimitMs())) << "no stream on the server";
    EXPECT_TRUE(hearsTheTone());
    view->togglePlay();
}

TEST_F(EditorViewTest, CanvasTimelineAndInspectorShareOneSelection)
{
    auto view = open(Recording{movie, std::nullopt});
    view->activateWindow();
    QApplication::setActiveWindow(view.get());
    EditorModel& model = *view->model();
    Annotation note;
    note.x = 0.5;
    note.y = 0.5;
    note.start = 0;
    note.end = 4;
    note.text = "Hello";
    model.setAnnotations({note});
    CanvasOverlay& overlay = *view->overlay();
    SettingsPanel& inspector = *view->inspector();
    TimelineState& timeline = view->timelineState();

    // A click on the canvas selects the annotation in all three.
    const auto centre = view->canvas().annotationCenter(note.id, overlay.viewSize());
    ASSERT_TRUE(centre);
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, centre->toPoint());
    ASSERT_EQ(view->state().selection.annotationID, note.id);
    EXPECT_EQ(timeline.selectedAnnotationID(), note.id);
    EXPECT_EQ(inspector.shownColumn(), PanelColumn::AnnotationEditor);

    // The inspector's text field edits the model's annotation.
    auto* field = inspector.columnContent()->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "Edited");
    EXPECT_EQ(model.annotations().at(0).text, "Edited");

    // A clip on the timeline opens the clip editor and drops the annotation.
    const QUuid clipID = model.clips().at(0).id;
    QTest::mouseClick(view->timeline()->canvas(), Qt::LeftButton, {}, rowPoint(*view, TimelineRow::Track, 2.0));
    EXPECT_EQ(view->state().selection.clipIDs, QSet<QUuid>{clipID});
    EXPECT_FALSE(view->state().selection.annotationID);
    EXPECT_EQ(inspector.shownColumn(), PanelColumn::ClipEditor);

    // Escape, with the timeline holding the focus, clears all three.
    view->timeline()->canvas()->setFocus();
    QTest::keyClick(view->window()->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(view->state().hasSelection());
    EXPECT_TRUE(timeline.selectedClipIDs().isEmpty());
    EXPECT_EQ(inspector.shownColumn(), PanelColumn::Group);

    // Back to the annotation, then a click on the empty viewer clears it.
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, centre->toPoint());
    ASSERT_EQ(inspector.shownColumn(), PanelColumn::AnnotationEditor);
    QWidget* viewer = overlay.parentWidget();
    QTest::mouseClick(viewer, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(timeline.selectedAnnotationID());
    EXPECT_EQ(inspector.shownColumn(), PanelColumn::Group);
}

TEST_F(EditorViewTest, TimelineScrubsAndPreviewsThroughTheTransport)
{
    auto view = open(Recording{movie, std::nullopt});
    TimelineCanvas* rows = view->timeline()->canvas();
    player::MediaPlayer& picture = *view->mainPlayer();

    // A drag on the ruler moves the playhead and the picture with it.
    QTest::mousePress(rows, Qt::LeftButton, {}, rowPoint(*view, TimelineRow::Ruler, 1.0, 10));
    QTest::mouseMove(rows, rowPoint(*view, TimelineRow::Ruler, 2.5, 10));
    QTest::mouseRelease(rows, Qt::LeftButton, {}, rowPoint(*view, TimelineRow::Ruler, 2.5, 10));
    EXPECT_NEAR(view->transport().current(), 2.5, 0.05);
    EXPECT_DOUBLE_EQ(view->timelineState().current(), view->transport().current());
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(picture.currentTimeSeconds() - 2.5) < 0.05; },
        test::hangLimitMs()));

    // In split mode the pointer previews the frame under it; leaving the
    // mode brings the picture back to the playhead.
    QTest::mouseClick(rows, Qt::LeftButton, {}, rowPoint(*view, TimelineRow::Ruler, 2.5, 10));
    view->timeline()->controller()->toggleCutMode();
    ASSERT_TRUE(view->state().cutMode);
    QTest::mouseMove(rows, rowPoint(*view, TimelineRow::Track, 1.0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->transport().isPreviewingCut(); }, test::hangLimitMs()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(picture.currentTimeSeconds() - 1.0) < 0.1; },
        test::hangLimitMs()));
    EXPECT_NEAR(view->transport().current(), 2.5, 0.05);
    view->state().cutMode = false;
    view->state().touch();
    EXPECT_FALSE(view->transport().isPreviewingCut());
    EXPECT_FALSE(view->timelineState().cutMode());
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(picture.currentTimeSeconds() - 2.5) < 0.05; },
        test::hangLimitMs()));

    // Space is the timeline's play button's: one press, one toggle. The
    // window is the active one once the display has said so; a press the
    // toolkit handles while the display's word is still on its way finds
    // no active window and is lost, and is pressed again (a press that
    // toggled twice would never start playback).
    view->activateWindow();
    for (int attempt = 0; attempt < 3 && !view->transport().isPlaying(); ++attempt) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), test::hangLimitMs()));
        QTest::keyClick(view->windowHandle(), Qt::Key_Space);
    }
    EXPECT_TRUE(view->transport().isPlaying());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), test::hangLimitMs()));
    QTest::keyClick(view->windowHandle(), Qt::Key_Space);
    EXPECT_FALSE(view->transport().isPlaying());
}

TEST_F(EditorViewTest, DraggingTheCameraBubbleOpensItsGroup)
{
    const QString camera = makeMovie(dir.path(), "cam.mov", 4);
    ASSERT_FALSE(camera.isEmpty());
    RecordingMetadata metadata;
    metadata.displayWidth = 320;
    metadata.displayHeight = 180;
    metadata.displayPointWidth = 320;
    metadata.displayPointHeight = 180;
    for (int i = 0; i <= 40; ++i)
        metadata.moves.push_back({i * 0.1, 40.0 + i * 5, 30.0 + i * 2});
    metadata.cameraFile = "cam.mov";
    ASSERT_TRUE(metadata.write(dir.path() + "/rec.json"));
    auto view = open(Recording{movie, std::nullopt});
    ASSERT_FALSE(view->model()->cameraPath.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return cameraBubblePoint(*view).has_value(); }, test::hangLimitMs()));
    const QPoint grab = *cameraBubblePoint(*view);
    CanvasOverlay& overlay = *view->overlay();
    QTest::mousePress(&overlay, Qt::LeftButton, {}, grab);
    QTest::mouseMove(&overlay, grab - QPoint(120, 80));
    QTest::mouseMove(&overlay, grab - QPoint(240, 160));
    ASSERT_TRUE(view->state().cameraGrab);
    QTest::qWait(200);
    saveScreenshot(*view, "camera-dragged");
    QTest::mouseRelease(&overlay, Qt::LeftButton, {}, grab - QPoint(240, 160));
    EXPECT_EQ(view->state().settingsGroup, PanelGroup::Webcam);
    EXPECT_EQ(view->panelSelection().group(), PanelGroup::Webcam);
    QTest::qWait(300);
    saveScreenshot(*view, "camera-group");
}

// A stored project whose numbers are all zero (a state saved with nothing
// set) opens showing its movie: its zoom of 0 showed no picture, only one
// flat colour of the movie across the whole card.
TEST_F(EditorViewTest, AProjectOfZerosShowsItsMovie)
{
    const QString package = dir.path() + "/Zeros.ostrel";
    ProjectPackage::create(package, movie, std::nullopt, ProjectState{});
    auto view = open(ProjectPackage::recording(package));
    GlPreviewView* preview = view->preview();
    ASSERT_TRUE(test::waitUntil([&] {
        return preview->coordinator() && preview->coordinator()->frameCount() > 0 && !preview->isWatching();
    }));
    const QImage picture = preview->grabFramebuffer();
    saveScreenshot(*view, "project-of-zeros");
    // The test pattern's bars, gradient and text: many colours where a
    // single one filled the card.
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4)
            colours.insert(picture.pixel(x, y) & 0xe0e0e0);
    EXPECT_GE(colours.size(), 12) << "the preview shows " << colours.size() << " colours";
    EXPECT_TRUE(dialogs->told.isEmpty()) << "a file that reads is told about";
    EXPECT_FALSE(view->hasUnreadableProject());
}

TEST_F(EditorViewTest, UnreadableProjectIsToldAndNeverReplacedWithoutConsent)
{
    const QString package = dir.path() + "/Broken.ostrel";
    QDir().mkpath(package);
    QFile::copy(movie, package + "/" + ProjectPackage::videoMember);
    const QByteArray stored = "{ \"settings\": [ not json";
    {
        QFile file(package + "/" + ProjectPackage::projectMember);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    auto view = open(Recording{package + "/" + ProjectPackage::videoMember, package});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs->told.isEmpty(); }, test::hangLimitMs()));
    EXPECT_TRUE(dialogs->told.first().contains("could not be read"));
    EXPECT_TRUE(view->hasUnreadableProject());

    view->model()->setPaddingFraction(0.3);
    dialogs->answers = {0}; // Cancel
    view->save(false);
    ASSERT_EQ(dialogs->asked.size(), 1);
    QFile file(package + "/" + ProjectPackage::projectMember);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), stored);
    file.close();

    dialogs->answers = {1}; // Replace
    view->save(false);
    EXPECT_TRUE(ProjectPackage::readState(package).has_value());
    EXPECT_FALSE(view->hasUnreadableProject());
}

TEST_F(EditorViewTest, APresetFileIsImportedOnceHoweverManyTabsAreOpen)
{
    auto first = open(Recording{movie, std::nullopt});
    const QString other = makeMovie(dir.path(), "other.mov", 1);
    auto second = open(Recording{other, std::nullopt});
    // A preset file written by another store.
    const std::optional<Preset> made = first->presets().save("Warm look", first->model()->captureSettings());
    ASSERT_TRUE(made);
    const QString file = dir.path() + "/warm.ostrelpreset";
    const QStringList written = QDir(PresetStore::presetsDirectory()).entryList(QDir::Files);
    ASSERT_FALSE(written.isEmpty());
    ASSERT_TRUE(QFile::copy(PresetStore::presetsDirectory() + "/" + written.first(), file));
    const size_t before = QDir(PresetStore::presetsDirectory()).entryList(QDir::Files).size();
    first->reloadPresets();
    second->reloadPresets();

    QStringList toasts;
    QObject::connect(&AppNotifications::instance(), &AppNotifications::ostrelToast, first.get(),
                     [&](const QVariantMap& info) { toasts << info.value("message").toString(); });
    emit AppNotifications::instance().ostrelImportPreset(file);
    EXPECT_EQ(toasts, QStringList{QString::fromUtf8("Preset “Warm look 2” imported")});
    EXPECT_EQ(QDir(PresetStore::presetsDirectory()).entryList(QDir::Files).size(), before + 1);
    EXPECT_EQ(first->presets().presets().size(), second->presets().presets().size());

    emit AppNotifications::instance().ostrelImportPreset(dir.path() + "/nothing.json");
    EXPECT_EQ(toasts.last(), "That file isn't a Ostrel preset");
    EXPECT_EQ(toasts.size(), 2);
}

// The metadata is read off the main thread and the movie opens meanwhile;
// what set-up does with them still lands in its order: the stored project
// over what the metadata gave, then the clips settled on the movie, the
// playhead at the trim start and the unsaved-changes baseline.
TEST_F(EditorViewTest, LoadingOffTheMainThreadKeepsTheOrderOfSetUp)
{
    AppSettings::setValue("autoZoomDefault", true);
    const QString package = storedPackage("Stored.ostrel", {{0.5, 3.0}, {3.2, 10.0}}, false);

    auto view = open(Recording{package + "/" + ProjectPackage::videoMember, package});
    EditorModel& model = *view->model();
    EXPECT_TRUE(model.cursorTrack);
    EXPECT_FALSE(model.autoZoomEnabled());
    ASSERT_EQ(model.clips().size(), 2u);
    EXPECT_DOUBLE_EQ(model.clips()[1].end, 4.0);
    EXPECT_DOUBLE_EQ(view->transport().current(), 0.5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->mainPlayer()->currentFrame().isNull(); }, test::hangLimitMs()));
    EXPECT_DOUBLE_EQ(view->mainPlayer()->currentTimeSeconds(), 0.5);
    ASSERT_TRUE(model.lastSavedState);
    EXPECT_EQ(*model.lastSavedState, model.captureProject());
}

// The load lands after set-up and applies the stored project over the
// model: an edit made before it would be overwritten, and a save before it
// would write the defaults over the stored edits. Until the tab has loaded
// its controls are held and the menu's save does nothing; from then on an
// edit stays.
TEST_F(EditorViewTest, EditsWaitForTheLoadAndAreNeverOverwrittenByIt)
{
    const QString package = storedPackage("Held.ostrel", {{0, 1.5}, {2.0, 4.0}});
    const QString stateFile = package + "/" + ProjectPackage::projectMember;
    auto storedBytes = [&] {
        QFile file(stateFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray stored = storedBytes();
    ASSERT_FALSE(stored.isEmpty());

    QUndoStack undo;
    auto view = std::make_unique<EditorView>(Recording{package + "/" + ProjectPackage::videoMember, package}, &undo);
    view->resize(1280, 800);
    view->show();
    view->setActive(true);
    EditorModel& model = *view->model();
    // The inspector may rebuild its groups as the load lands: the switch is
    // looked up where it is used.
    auto shadowSwitch = [&]() -> QWidget* {
        auto* layout = view->inspector()->findChild<LayoutGroup*>();
        return layout ? layout->shadowSection()->sectionSwitch() : nullptr;
    };
    ASSERT_NE(shadowSwitch(), nullptr);

    // Set-up has returned; the metadata and the stored project have not
    // landed yet (they arrive through the event loop).
    ASSERT_FALSE(view->isLoaded());
    for (QWidget* control : {static_cast<QWidget*>(view->toolbar()), static_cast<QWidget*>(view->timeline()),
                             static_cast<QWidget*>(view->inspector()), static_cast<QWidget*>(view->overlay())})
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    const bool shadowBefore = model.shadowOn();
    QTest::mouseClick(shadowSwitch(), Qt::LeftButton);
    EXPECT_EQ(model.shadowOn(), shadowBefore);
    EXPECT_EQ(undo.count(), 0);
    emit AppNotifications::instance().ostrelSaveProject();
    EXPECT_EQ(storedBytes(), stored) << "a save before the load wrote over the stored project";

    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isLoaded(); }, test::hangLimitMs()));
    EXPECT_EQ(model.clips().size(), 2u) << "the stored project was applied";
    ASSERT_NE(shadowSwitch(), nullptr);
    EXPECT_TRUE(shadowSwitch()->isEnabled());
    EXPECT_TRUE(view->timeline()->isEnabled());
    expectNoLiveControlDimmed(*view);
    const bool shadowLoaded = model.shadowOn();
    QTest::mouseClick(shadowSwitch(), Qt::LeftButton);
    EXPECT_EQ(model.shadowOn(), !shadowLoaded);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.shadowOn(), !shadowLoaded) << "nothing after the load takes the edit back";
    EXPECT_EQ(model.clips().size(), 2u);
    EXPECT_EQ(storedBytes(), stored);
}

TEST_F(EditorViewTest, CropConversionsTable)
{
    auto view = open(Recording{movie, std::nullopt});
    EditorModel& model = *view->model();
    ASSERT_EQ(view->videoSize(), QSizeF(320, 180));
    EXPECT_EQ(view->currentCropRect(), QRectF(0, 0, 320, 180));
    view->applyCrop(view->currentCropRect());
    EXPECT_EQ(model.cropLeft() + model.cropRight() + model.cropTop() + model.cropBottom(), 0.0);
    view->applyCrop(QRectF(-10, 18, 400, 90));
    EXPECT_DOUBLE_EQ(model.cropLeft(), 0.0);
    EXPECT_DOUBLE_EQ(model.cropRight(), 0.0);
    EXPECT_DOUBLE_EQ(model.cropTop(), 0.1);
    EXPECT_DOUBLE_EQ(model.cropBottom(), 0.4);
    model.setCropLeft(0.7);
    model.setCropRight(0.5);
    EXPECT_DOUBLE_EQ(view->currentCropRect().width(), 1.0);
    model.setIsDeviceRecording(true);
    EXPECT_EQ(view->cropBounds(), QRectF(4, 4, 312, 172));
}

TEST_F(EditorViewTest, CopyFramePutsTheComposedFrameOnTheClipboard)
{
    auto view = open(Recording{movie, std::nullopt});
    std::optional<bool> copied;
    QObject::connect(view.get(), &EditorView::frameCopied, view.get(), [&](bool ok) { copied = ok; });
    view->seek(1.0);
    view->copyCurrentFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return copied.has_value(); }, test::hangLimitMs()));
    EXPECT_TRUE(*copied);
    EXPECT_EQ(QApplication::clipboard()->image().height(), 1080);
}

} // namespace
} // namespace ostrel::test
