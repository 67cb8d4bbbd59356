/*
 * Runs the save, create and discard flows of ProjectSaver against real files, with a script in
 * place of the user. A test typically fills the dialog script and a FakeProject, calls
 * ProjectSaver, then checks the files on disk, the project's path and baseline, and what the
 * dialogs recorded. ProjectSaver's dialogs are shared state, so the fixture installs a fresh
 * script before a test and takes it out afterwards. A script that has run out answers -1 or gives
 * no path, which the flows treat as a cancel.
 */
#include "storage/ProjectSaver.h"

#include "platform/desktop/AppNotifications.h"
#include "storage/ProjectPackage.h"
#include "storage/RecentDocuments.h"
#include "storage/RecordingStore.h"

#include "ScriptedSaveDialogs.h"
#include "common/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace ostrel;
using ostrel::test::ScriptedSaveDialogs;
using ostrel::test::TempDir;

namespace {

// An editor as the save flows see it: a state that tests can change.
class FakeProject : public SavableProject {
public:
    // While this is empty, a save asks for a path through the panel; a test that presets it gets a
    // save straight into that package.
    QString package;
    ProjectState current;
    std::optional<ProjectState> baseline;

    QString projectPath() const override { return package; }
    void setProjectURL(const QString& path) override { package = path; }
    ProjectState captureProject() const override { return current; }
    std::optional<ProjectState> lastSavedState() const override { return baseline; }
    void setLastSavedState(const ProjectState& state) override { baseline = state; }
};

struct SaverTest : ::testing::Test {
    std::shared_ptr<ScriptedSaveDialogs> dialogs = std::make_shared<ScriptedSaveDialogs>();
    TempDir dir;

    void SetUp() override
    {
        ProjectSaver::setDialogs(dialogs);
        RecentDocuments::clear();
    }
    void TearDown() override { ProjectSaver::setDialogs(nullptr); }

    // A recording in the unsaved folder with every companion.
    Recording unsavedRecording(const QString& base)
    {
        // Asking for the folder also creates it, which has to happen before the files are opened,
        // as QFile makes no missing directories.
        const QString folder = RecordingStore::unsavedDirectory();
        const QString movie = folder + "/" + base + ".mov";
        for (const char* suffix :
             {".mov", ".json", " camera.mov", " audio.m4a", " system.m4a", " project.json", " device.m4a"}) {
            QFile file(folder + "/" + base + suffix);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            // Only the exact suffix ".json" gets an empty JSON object; " project.json" is a
            // different string and is filled with "media" like the movies.
            file.write(QString::fromLatin1(suffix) == QStringLiteral(".json") ? QByteArray("{}") : QByteArray("media"));
        }
        return Recording{movie, std::nullopt};
    }

    static int filesIn(const QString& folder)
    {
        int count = 0;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++count;
        }
        return count;
    }
};

TEST_F(SaverTest, QuestionsUseTheExactTextsAndReadTheAnswerByPosition)
{
    // Answers are button positions: 0 is Save, 1 is Cancel, 2 is Delete Recording or Don't Save.
    // The final -1 names no button and has to read as Cancel, not as Discard.
    dialogs->answers = {0, 1, 2, -1};
    EXPECT_EQ(ProjectSaver::askUnsavedChoice("Clip 1"), SaveChoice::Save);
    EXPECT_EQ(ProjectSaver::askUnsavedChoice("Clip 1"), SaveChoice::Cancel);
    EXPECT_EQ(ProjectSaver::askSaveChoice("Demo"), SaveChoice::Discard);
    EXPECT_EQ(ProjectSaver::askSaveChoice("Demo"), SaveChoice::Cancel);
    ASSERT_EQ(dialogs->asked.size(), 4);
    EXPECT_EQ(dialogs->asked[0].message, QString::fromUtf8("Do you want to save the recording \u201CClip 1\u201D?"));
    EXPECT_EQ(dialogs->asked[0].buttons,
              QStringList({QString::fromUtf8("Save\u2026"), "Cancel", "Delete Recording"}));
    EXPECT_EQ(dialogs->asked[0].informative, "Recordings are only kept as saved projects. If you don't save it, "
                                             "the recording is moved to the Trash.");
    EXPECT_EQ(dialogs->asked[2].message, QString::fromUtf8("Do you want to save the changes to \u201CDemo\u201D?"));
    EXPECT_EQ(dialogs->asked[2].buttons, QStringList({"Save", "Cancel", "Don't Save"}));

    ProjectSaver::warnNewerProject("Demo");
    EXPECT_EQ(dialogs->told.last(), QString::fromUtf8("\u201CDemo\u201D was created in a newer version of Ostrel"));
}

TEST_F(SaverTest, TrashRecordingMovesEveryCompanionIncludingDeviceAudio)
{
    const Recording recording = unsavedRecording("Ostrel 2026-01-02 10.00.00");
    const QString neighbour = RecordingStore::unsavedDirectory() + "/Other.mov";
    // The temporary QFile leaves an empty file behind. It shares the folder but not the base name,
    // so it has to stay.
    QFile(neighbour).open(QIODevice::WriteOnly);
    ProjectSaver::trashRecording(recording);
    for (const QString& path : ProjectSaver::recordingFiles(recording))
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(neighbour));
    // The files are in the user's Trash, not deleted.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files";
    // One for each suffix in unsavedRecording. The count covers the whole Trash folder, so it
    // holds only if nothing else was put there before.
    EXPECT_EQ(filesIn(trash), 7);
}

TEST_F(SaverTest, FirstSaveCreatesThePackageAndRemovesTheUnsavedOriginalsButDeviceAudio)
{
    const Recording recording = unsavedRecording("Clip 1");
    FakeProject editor;
    editor.current.trimStart = 1.5;
    dialogs->paths = {dir.file("Chosen")};
    // The spy records only signals sent after it is built, so it has to come before the save.
    QSignalSpy created(&AppNotifications::instance(), &AppNotifications::ostrelProjectCreated);

    ASSERT_TRUE(ProjectSaver::saveInteractively(editor, recording));
    const QString package = dir.file("Chosen.ostrel");
    EXPECT_EQ(dialogs->panelNames, QStringList({"Clip 1"}));
    EXPECT_EQ(editor.package, package);
    // An empty baseline never equals a state, so this also proves that one was set.
    EXPECT_EQ(editor.baseline, editor.current);
    EXPECT_TRUE(QFileInfo::exists(package + "/video.mov"));
    EXPECT_EQ(ProjectPackage::readState(package)->trimStart, 1.5);
    EXPECT_EQ(RecentDocuments::paths().value(0), package);
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0][0].toString(), recording.moviePath);
    EXPECT_EQ(created[0][1].toString(), package);
    const QStringList files = ProjectSaver::recordingFiles(recording);
    // recordingFiles() puts the device audio last, at index 6, so the loop stops before it.
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(QFileInfo::exists(files[i])) << files[i].toStdString();
    EXPECT_TRUE(QFileInfo::exists(files[6])) << "device audio stays: the package's metadata names it there";
}

TEST_F(SaverTest, PackageNamesGetTheExtensionExactlyOnce)
{
    // The extension is matched by case: "Demo.OSTREL" does not count as having it and becomes
    // "Demo.OSTREL.ostrel". The first two names lead to the same package, so the second case finds
    // Demo.ostrel already there.
    const struct {
        const char* typed;
        const char* package;
    } cases[] = {{"Demo", "Demo.ostrel"}, {"Demo.ostrel", "Demo.ostrel"}, {"Demo.OSTREL", "Demo.OSTREL.ostrel"}};
    for (const auto& c : cases) {
        const QString movie = dir.write("movie.mov", "media");
        FakeProject editor;
        dialogs->paths = {dir.file(c.typed)};
        // Assigning replaces the whole script, so an answer left unused in one pass does not carry
        // over to the next.
        dialogs->answers = {1}; // "Replace" where an earlier case made it
        ASSERT_TRUE(ProjectSaver::createViaPanel(editor, Recording{movie, std::nullopt}, {}));
        EXPECT_EQ(editor.package, dir.file(c.package)) << c.typed;
    }
}

TEST_F(SaverTest, CancelledPanelAndFailedCreateChangeNothing)
{
    const Recording recording = unsavedRecording("Clip 2");
    FakeProject editor;
    // With no path scripted the panel returns nothing; that is a cancel, so the save returns false
    // without telling an error.
    EXPECT_FALSE(ProjectSaver::saveInteractively(editor, recording));
    EXPECT_TRUE(dialogs->told.isEmpty());

    QFile::remove(recording.moviePath); // the movie cannot be copied
    dialogs->paths = {dir.file("Broken")};
    EXPECT_FALSE(ProjectSaver::saveInteractively(editor, recording));
    ASSERT_EQ(dialogs->told.size(), 1);
    EXPECT_TRUE(dialogs->told[0].startsWith("Could not create the project: "));
    EXPECT_TRUE(editor.package.isEmpty());
    EXPECT_FALSE(editor.baseline);
    EXPECT_TRUE(QFileInfo::exists(recording.metadataPath()));
}

TEST_F(SaverTest, SavingIntoAPackageWritesStateAndBaseline)
{
    const QString package = dir.file("Demo.ostrel");
    ProjectPackage::create(package, dir.write("m.mov", "media"), std::nullopt, {});
    FakeProject editor;
    editor.package = package;
    editor.current.trimEnd = 9.0;
    // No path is scripted, so a save that opened the panel would be cancelled and return false.
    // Success shows that it went straight into the package.
    ASSERT_TRUE(ProjectSaver::saveInteractively(editor, ProjectPackage::recording(package)));
    EXPECT_EQ(ProjectPackage::readState(package)->trimEnd, 9.0);
    EXPECT_EQ(editor.baseline, editor.current);
    EXPECT_TRUE(dialogs->asked.isEmpty());

    // A package that cannot be written reports and keeps the baseline
    // (root writes anywhere, so only as another user).
    if (::geteuid() != 0) {
        // Mode 0500 lets the owner read and enter the package, but no entry in it can be created,
        // renamed or removed.
        QFile::setPermissions(package, QFile::ReadOwner | QFile::ExeOwner);
        editor.current.trimEnd = 10.0;
        EXPECT_FALSE(ProjectSaver::saveInteractively(editor, ProjectPackage::recording(package)));
        // Write permission comes back before the ASSERT, which may leave the test early; without
        // it the files in the package could not be deleted.
        QFile::setPermissions(package, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_EQ(dialogs->told.size(), 1);
        EXPECT_TRUE(dialogs->told[0].startsWith("Could not save the project: "));
        // The project has moved on to 10.0, but the baseline has to keep the 9.0 of the last save
        // that worked.
        EXPECT_EQ(editor.baseline->trimEnd, 9.0);
    }
}

// A project this version cannot read, or one from a newer version, is only
// overwritten when the user says so.
TEST_F(SaverTest, UnreadableOrNewerProjectsAreNotOverwrittenWithoutConsent)
{
    const struct {
        const char* name;
        QByteArray stored;
    } cases[] = {{"Garbled", "{ not json"}, {"Newer", R"({"formatVersion": 7})"}};
    for (const auto& c : cases) {
        const QString package = dir.file(QString::fromLatin1(c.name) + ".ostrel");
        ProjectPackage::create(package, dir.write("m.mov", "media"), std::nullopt, {});
        QFile state(package + "/project.json");
        ASSERT_TRUE(state.open(QIODevice::WriteOnly | QIODevice::Truncate));
        state.write(c.stored);
        // Closing flushes the buffered bytes, so the save below meets the stored content and not
        // an empty file.
        state.close();
        FakeProject editor;
        editor.package = package;

        // Cancel is at position 0 in this question, while the other save questions have it at 1.
        dialogs->answers = {0}; // "Cancel"
        EXPECT_FALSE(ProjectSaver::saveInteractively(editor, ProjectPackage::recording(package))) << c.name;
        EXPECT_EQ(test::readAll(package + "/project.json"), c.stored) << c.name;
        EXPECT_EQ(dialogs->asked.last().buttons, QStringList({"Cancel", "Save Anyway"}));

        dialogs->answers = {1}; // "Save Anyway"
        EXPECT_TRUE(ProjectSaver::saveInteractively(editor, ProjectPackage::recording(package))) << c.name;
        EXPECT_TRUE(ProjectPackage::readState(package)) << c.name;
    }
}

} // namespace
