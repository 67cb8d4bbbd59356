/*
 * Drives the export run with a fake backend and a fake delivery, so a test decides when an export
 * ends and how. A press on export takes a snapshot of the editor, renders processed audio first
 * where a track needs it, and then starts the backend; the test ends that export through the
 * backend, and the run hands the file to the clipboard or reveals it. Audio rendering is real and
 * ends later, so those tests wait for the backend to start. Choices and the export folder live in
 * stored settings shared between tests, which is why the fixture clears the remembered choices
 * first.
 */
#include "ChromeTestSupport.h"
#include "chrome/ExportPlan.h"
#include "chrome/ExportRun.h"
#include "common/TempDir.h"
#include "editor/AudioProfileRenderer.h"
#include "editor/EditorModel.h"
#include "export/MediaFixtures.h"
#include "platform/desktop/AppSettings.h"
#include "uikit/ToastHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using test::FakeExportBackend;
using test::FakeExportDelivery;

// The backend and delivery are declared before the run because its initialiser takes both. The
// delivery has no target at first, which stands for a cancelled save panel.
class ExportRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::forgetStoredExportChoices();
        recording.moviePath = dir.file("Take 1.mov");
        editor.setClips({Clip{QUuid::createUuid(), 0, 3, std::nullopt}});
    }

    // Offset and volume are fixed at 0.25 and 0.5, values the tests look for again in the exported
    // tracks to see that both are carried over.
    AudioTrack track(const QString& path, bool muted = false, AudioProfile profile = AudioProfile::Original)
    {
        AudioTrack t;
        t.path = path;
        t.offset = 0.25;
        t.volume = 0.5;
        t.muted = muted;
        t.profile = profile;
        return t;
    }

    // The clipboard needs no save panel, so with these choices an export goes straight on to the
    // backend or the audio render.
    ExportChoices clipboardChoices() const
    {
        ExportChoices choices;
        choices.destination = ExportDestination::Clipboard;
        return choices;
    }

    test::TempDir dir;
    Recording recording;
    EditorModel editor;
    FakeExportBackend backend;
    FakeExportDelivery delivery;
    ExportRun run{backend, delivery};
    QSizeF videoSize{1920, 1080};
    QWidget toastWindow;
};

TEST_F(ExportRunTest, BusyFromThePressSoASecondPressDoesNothing)
{
    run.exportNow(nullptr, recording, editor, videoSize, clipboardChoices());
    EXPECT_TRUE(run.busy());
    EXPECT_EQ(backend.starts, 1);
    // The run is still busy with the first export, so the count of starts has to stay at 1.
    run.exportNow(nullptr, recording, editor, videoSize, clipboardChoices());
    EXPECT_EQ(backend.starts, 1);

    QString delivered;
    QObject::connect(&run, &ExportRun::succeeded, [&](const QString& path) { delivered = path; });
    // The fake reports the end within this call, so the run is idle and the path delivered by the
    // next line.
    backend.finish(true);
    EXPECT_FALSE(run.busy());
    // Written in a private folder of this user, named after the recording.
    EXPECT_EQ(QFileInfo(delivered).fileName(), "Take 1 export.mp4");
    // The mask keeps just the read bits of group and others on the enclosing folder; an empty
    // result means neither may read it.
    EXPECT_EQ(QFileInfo(QFileInfo(delivered).absolutePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());
    ASSERT_EQ(delivery.copied.size(), 1u);
    EXPECT_EQ(delivery.copied[0], delivered);

    // A second copy of the same export reuses the name.
    run.exportNow(nullptr, recording, editor, videoSize, clipboardChoices());
    EXPECT_EQ(backend.lastOutput, delivered);
}

TEST_F(ExportRunTest, FileExportsGoThroughTheSavePanel)
{
    ExportChoices choices;
    choices.container = ExportContainer::Mov;
    choices.fps = 30;

    // Cancelling the panel still remembers the choices and starts nothing.
    run.exportNow(nullptr, recording, editor, videoSize, choices);
    EXPECT_EQ(delivery.panels, 1);
    EXPECT_EQ(delivery.askedName, "Take 1 export.mov");
    EXPECT_EQ(delivery.askedFolder, QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
    EXPECT_EQ(backend.starts, 0);
    EXPECT_FALSE(run.busy());
    EXPECT_EQ(ExportChoices::remembered(false), choices);

    const QString folder = dir.file("out");
    // The folder has to exist on disk, as the run offers a remembered folder in the panel only
    // while it is there.
    QDir().mkpath(folder);
    delivery.target = folder + "/Clip.mov";
    run.exportNow(nullptr, recording, editor, videoSize, choices);
    EXPECT_EQ(backend.lastOutput, delivery.target);
    EXPECT_EQ(backend.lastSettings.fileType, ExportFileType::Mov);
    EXPECT_EQ(AppSettings::value("exportDirectory").toString(), folder);
    backend.finish(true);
    ASSERT_EQ(delivery.revealed.size(), 1u);
    EXPECT_EQ(delivery.revealed[0], *delivery.target);

    // The next panel opens in that folder, and in Videos once it is gone.
    run.exportNow(nullptr, recording, editor, videoSize, choices);
    EXPECT_EQ(delivery.askedFolder, folder);
    // Ends the export just started; a run still busy would ignore the next press and ask for no
    // folder.
    backend.finish(false);
    QDir(folder).removeRecursively();
    // With no target the panel counts as cancelled again, so this press cannot store a new folder.
    // The last check relies on that: the missing folder is passed over for this panel, but the
    // setting keeps it.
    delivery.target.reset();
    run.exportNow(nullptr, recording, editor, videoSize, choices);
    EXPECT_EQ(delivery.askedFolder, QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
    EXPECT_EQ(AppSettings::value("exportDirectory").toString(), folder);
}

TEST_F(ExportRunTest, SettingsSnapshotTakesTheEditorAsItIs)
{
    // The second track is muted and must not reach the settings, which is why one track is
    // expected below.
    editor.setAudioTracks({track("/a/mic.m4a"), track("/a/system.m4a", true)});
    editor.setDwells({Dwell{QUuid::createUuid(), 1, 2}});
    editor.cameraPath = "/a/camera.mov";
    // A camera path alone is not enough: while the camera is off, the settings carry none.
    editor.setCameraOn(false);
    ExportChoices choices;
    choices.fps = 30;
    choices.quality = ExportQuality::Web;

    ExportSettings settings = ExportRun::makeSettings(editor, choices, videoSize);
    EXPECT_EQ(settings.canvasSize, QSizeF(1920, 1080));
    EXPECT_EQ(settings.fps, 30);
    EXPECT_EQ(settings.codec, ExportCodec::H264);
    EXPECT_EQ(settings.clips, editor.clips());
    EXPECT_EQ(settings.dwells, editor.activeDwells());
    EXPECT_FALSE(settings.cameraPath);
    EXPECT_EQ(settings.bitrate, ExportPlan::bitrateFor({1920, 1080}, 30, ExportQuality::Web));
    ASSERT_EQ(settings.audioTracks.size(), 1u);
    EXPECT_EQ(settings.audioTracks[0], (ExportAudioTrack{"/a/mic.m4a", 0.25, 0.5}));
    EXPECT_TRUE(settings.composer.has_value());

    editor.setCameraOn(true);
    // The unmuted track is still in the editor, so the empty list below comes from this choice
    // alone.
    choices.includeAudio = false;
    settings = ExportRun::makeSettings(editor, choices, videoSize);
    EXPECT_EQ(settings.cameraPath, QString("/a/camera.mov"));
    EXPECT_TRUE(settings.audioTracks.empty());

    editor.setBgType(BackgroundType::None);
    choices.container = ExportContainer::Mov;
    // The codec follows from container and background together: MOV without a background gives
    // ProRes 4444, while the default choices above gave H.264.
    EXPECT_EQ(ExportRun::makeSettings(editor, choices, videoSize).codec, ExportCodec::ProRes4444);
}

TEST_F(ExportRunTest, GifGoesToTheGifExport)
{
    ExportChoices choices = clipboardChoices();
    choices.container = ExportContainer::Gif;
    choices.fps = 15;
    run.exportNow(nullptr, recording, editor, videoSize, choices);
    EXPECT_TRUE(backend.lastWasGif);
    EXPECT_TRUE(backend.lastOutput.endsWith(" export.gif"));
    EXPECT_EQ(backend.lastSettings.fps, 15);
}

TEST_F(ExportRunTest, ProcessedAudioIsRenderedFirstAndFailuresGoOutUnprocessed)
{
    const QString mic = dir.file("mic.m4a");
    ASSERT_TRUE(test::makeBeepAudio(mic, 1.0, {0.2}));
    // Both tracks use the same source and profile, but the second is muted, so a single track
    // reaches the backend.
    editor.setAudioTracks({track(mic, false, AudioProfile::Warm), track(mic, true, AudioProfile::Warm)});

    run.exportNow(nullptr, recording, editor, videoSize, clipboardChoices());
    EXPECT_TRUE(run.busy());
    // The run already counts as busy while audio renders, before the backend has been started.
    EXPECT_EQ(run.stage(), ExportRun::Stage::RenderingAudio);
    ASSERT_TRUE(test::waitUntil([&] { return backend.starts == 1; }));
    const QString cached = AudioProfileRenderer::cachePath(mic, AudioProfile::Warm);
    ASSERT_EQ(backend.lastSettings.audioTracks.size(), 1u);
    // The rendered cache file takes the place of the source; offset and volume pass through
    // unchanged.
    EXPECT_EQ(backend.lastSettings.audioTracks[0], (ExportAudioTrack{cached, 0.25, 0.5}));
    EXPECT_TRUE(QFileInfo::exists(cached));
    backend.finish(true);

    // A source that cannot be rendered goes out unprocessed, and a toast
    // says which track.
    ToastHost host(&toastWindow);
    const QString broken = dir.file("broken.m4a");
    QFile garbage(broken);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // These 4096 equal bytes are no audio file, so the render is bound to fail.
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    AudioTrack system = track(broken, false, AudioProfile::Clear);
    // The kind decides how the toast names the track, here "System audio".
    system.kind = AudioTrackKind::System;
    editor.setAudioTracks({system});
    run.exportNow(nullptr, recording, editor, videoSize, clipboardChoices());
    ASSERT_TRUE(test::waitUntil([&] { return backend.starts == 2; }));
    ASSERT_EQ(backend.lastSettings.audioTracks.size(), 1u);
    EXPECT_EQ(backend.lastSettings.audioTracks[0], (ExportAudioTrack{broken, 0.25, 0.5}));
    // Falling back to the unprocessed source is reported by the toast alone and does not count as
    // a failed export.
    EXPECT_FALSE(run.errorMessage());
    EXPECT_EQ(host.message(), std::optional<QString>("System audio exported without its audio processing"));
    backend.finish(true);
}

TEST_F(ExportRunTest, CancelStopsTheAudioRenderAndTheExport)
{
    const QString mic = dir.file("mic.m4a");
    ASSERT_TRUE(test::makeBeepAudio(mic, 1.0, {0.2}));
    editor.setAudioTracks({track(mic, false, AudioProfile::Cinematic)});

    run.exportNow(nullptr, recording, editor, videoSize, clipboardChoices());
    ASSERT_EQ(run.stage(), ExportRun::Stage::RenderingAudio);
    run.cancel();
    EXPECT_FALSE(run.busy());
    // Cancelling frees the run at once, though the render may still be at work in the pool.
    // Waiting for the pool and then handling the queued events lets a late result arrive, so the
    // zero below shows that it starts no export.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(backend.starts, 0);
    EXPECT_FALSE(run.errorMessage());

    // During the export: the exporter is told, and the run ends without an error.
    editor.setAudioTracks({});
    run.exportNow(nullptr, recording, editor, videoSize, clipboardChoices());
    ASSERT_EQ(run.stage(), ExportRun::Stage::Exporting);
    run.cancel();
    EXPECT_EQ(backend.cancels, 1);
    // Here the run ends only after the backend has answered the cancel, so the test has to wait.
    ASSERT_TRUE(test::waitUntil([&] { return !run.busy(); }));
    EXPECT_FALSE(run.errorMessage());
    EXPECT_TRUE(delivery.copied.empty());
}

TEST_F(ExportRunTest, FailuresLeaveTheRunReadyForAnotherTry)
{
    run.exportNow(nullptr, recording, editor, videoSize, clipboardChoices());
    backend.finish(false, QString("No space left on device"));
    EXPECT_FALSE(run.busy());
    EXPECT_EQ(run.errorMessage(), QString("No space left on device"));

    delivery.copySucceeds = false;
    run.exportNow(nullptr, recording, editor, videoSize, clipboardChoices());
    // A new export clears the error of the last one as it starts, so this is checked before the
    // backend finishes.
    EXPECT_FALSE(run.errorMessage());
    backend.finish(true);
    EXPECT_FALSE(run.busy());
    // The export itself succeeded; a refused copy is still reported as an error, and the run is
    // idle again.
    EXPECT_EQ(run.errorMessage(), QString("The export could not be put on the clipboard."));
}

} // namespace
} // namespace ostrel
