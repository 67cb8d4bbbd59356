/*
 * Builds the app's services around fakes and makes the recordings, projects and movies that tests
 * open in them. The constructor installs the scripted dialogs and probes before it creates the
 * services, and the destructor takes things down in the opposite order. Movies come from ffmpeg
 * when a test needs real pictures; otherwise a few bytes in a file do. Unsaved recordings lie in
 * the app's own unsaved folder, projects in the fixture's temporary one.
 */
#include "AppFixture.h"

#include "app/EditorTabsModel.h"
#include "app/EditorTabsRoot.h"
#include "app/EditorWindowController.h"
#include "canvas/EditorView.h"
#include "common/BuildFolder.h"
#include "platform/desktop/AppSettings.h"
#include "storage/ProjectPackage.h"
#include "storage/ProjectSaver.h"
#include "storage/RecentDocuments.h"
#include "storage/RecordingStore.h"

#include "common/EventLoopWait.h"
#include "common/SmallFilesystem.h"
#include "export/MediaFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// Before any thread starts: the full-disk tests mount a small file system
// that the editor's own threads must see too.
[[maybe_unused]] const bool ownMounts = SmallFilesystem::enterOwnMountNamespace();

} // namespace

void FakeCaptureFlow::discardRecording()
{
    // Really deletes the files, so a test can check the disk as well as the counter. The list
    // keeps its names; a second call finds nothing to remove but still counts.
    ++discarded;
    for (const QString& file : std::as_const(files))
        QFile::remove(file);
    recording = false;
}

bool makeMovie(const QString& path)
{
    return runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=2", "-c:v", "libx264", "-pix_fmt",
                      "yuv420p", "-f", "mov", path});
}

bool makeUnevenMovie(const QString& path)
{
    // Drops pictures 1 to 6 of a 60 per second stream. The vfr mode keeps the gap, which a
    // constant rate would fill with repeated pictures.
    return runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=60:duration=2", "-vf",
                      "select='not(between(n\\,1\\,6))'", "-vsync", "vfr", "-c:v", "libx264", "-pix_fmt",
                      "yuv420p", "-f", "mov", path});
}

AppFixture::AppFixture()
{
    AppSettings::registerDefaults();
    RecentDocuments::clear();
    ProjectSaver::setDialogs(dialogs);
    PermissionProbes::install(probes);
    services = std::make_unique<AppServices>(
        [this] {
            // The services get ownership; the fixture keeps a plain pointer for tests to script
            // the fake, valid only while the services hold it.
            auto made = std::make_unique<FakeCaptureFlow>();
            flow = made.get();
            return made;
        },
        [this] { return chosenProject; });
    AppServices::setShared(services.get());
    // Asks for the flow now because the `flow` pointer is set only when the factory above runs.
    services->flow();
}

AppFixture::~AppFixture()
{
    // The services go first, while the fakes they may still call are installed; the folder is
    // emptied once nothing of theirs is left to use it.
    services.reset();
    ProjectSaver::setDialogs(nullptr);
    PermissionProbes::install(nullptr);
    QDir(RecordingStore::unsavedDirectory()).removeRecursively();
}

Recording AppFixture::unsavedRecording(const QString& base, bool realMovie)
{
    const QString movie = RecordingStore::unsavedDirectory() + "/" + base + ".mov";
    // If ffmpeg fails, a recording asked for with a real movie also gets the plain bytes, so its
    // file exists but cannot be played.
    if (!realMovie || !makeMovie(movie)) {
        QFile file(movie);
        file.open(QIODevice::WriteOnly);
        file.write("media");
    }
    return Recording{movie, std::nullopt};
}

EditorView* AppFixture::openTab(const Recording& recording, QSize windowSize)
{
    EditorWindowController& editor = services->editorWindow();
    editor.open(recording);
    editor.window()->resize(windowSize);
    EditorView* view = nullptr;
    // Each pass looks the tab up again by its recording's id, so other open tabs do not matter. If
    // the wait runs out, the result is null when no view was found, or else a view that may not be
    // ready.
    waitUntil([&] {
        for (const auto& tab : editor.tabsModel().tabs())
            if (tab.recording && tab.recording->id() == recording.id())
                view = editor.root()->editorView(tab.id);
        return view && view->isLoaded() && editor.window()->isActiveWindow();
    });
    return view;
}

Recording AppFixture::project(const QString& name, bool realMovie)
{
    const QString movie = dir.file(name + " source.mov");
    if (!realMovie || !makeMovie(movie))
        dir.write(name + " source.mov", "media");
    const QString package = dir.file(name + ".ostrel");
    ProjectPackage::create(package, movie, std::nullopt, ProjectState{});
    return ProjectPackage::recording(package);
}

Recording AppFixture::unevenProject(const QString& name)
{
    const QString movie = dir.file(name + " source.mov");
    // Unlike project(), this reports a failure instead of writing other bytes: the uneven picture
    // times are the whole point of the file.
    if (!makeUnevenMovie(movie))
        ADD_FAILURE() << "ffmpeg could not make " << movie.toStdString();
    const QString package = dir.file(name + ".ostrel");
    ProjectPackage::create(package, movie, std::nullopt, ProjectState{});
    return ProjectPackage::recording(package);
}

void AppFixture::screenshot(QWidget* widget, const QString& name)
{
    const QString folder = ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER));
    // Saving an image does not create missing folders.
    QDir().mkpath(folder);
    widget->grab().save(folder + "/" + name + ".png");
}

} // namespace ostrel::test
