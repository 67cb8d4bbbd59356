/*
 * Checks how ProjectPackage turns a recording and a ProjectState into an ".ostrel" folder, reads
 * and saves the state in it, and replaces an existing package. The fixture keeps an "Unsaved"
 * folder as the source and a "Projects" folder as the target; a test usually writes the recording
 * with recordWith, may then disturb it, and calls createPackage. Results are compared as folder
 * listings and as bytes, hidden entries included, so a leftover from staging shows up. Where
 * create or save fails, the tests expect a ProjectPackageError and an unchanged package.
 */
#include "storage/ProjectPackage.h"

#include "model/JsonWriter.h"
#include "model/RecordingMetadata.h"

#include "WithoutRootOverrides.h"
#include "common/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

using namespace ostrel;
using ostrel::test::readAll;
using ostrel::test::TempDir;
using ostrel::test::WithoutRootOverrides;

namespace {

const QString movieName = "Ostrel 2024-03-05 14.07.09.mov";
const QString metadataName = "Ostrel 2024-03-05 14.07.09.json";

// The ids are fixed so that separate calls give equal states, which the tests comparing the bytes
// of two packages need. The two clips meet at 6 and together span the trim range from 0.5 to
// 12.25; one has a fourth value and the other leaves it out, so both forms get encoded.
ProjectState sampleState()
{
    ProjectState state;
    state.settings.bgTopHex = 0x112233;
    state.settings.outputAspect = OutputAspect::R16_9;
    state.trimStart = 0.5;
    state.trimEnd = 12.25;
    state.clips = std::vector<Clip>{Clip{QUuid("{6f1c2b1e-0000-4000-8000-000000000001}"), 0.5, 6, 2.0},
                                   Clip{QUuid("{6f1c2b1e-0000-4000-8000-000000000002}"), 6, 12.25, std::nullopt}};
    state.autoZoomEnabled = true;
    state.cursorStyle = CursorStyle::Dot;
    state.manualFocusX = 0.5;
    return state;
}

// Every file below folder (relative name -> bytes), hidden ones included.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    // Names are relative to the folder, so two packages in different places can be compared
    // directly. Folders themselves are not recorded; entries() shows those.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readAll(path));
    }
    return files;
}

// Looks at one level and lists folders as well as files, which is how a staging folder beside a
// package would be noticed.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The helpers are public because the table in AFailedCreateLeavesTheOldPackageIntact calls them
// from lambdas through a ProjectPackageTest reference, which protected access would not allow.
class ProjectPackageTest : public ::testing::Test {
public:
    // Paths below root_, a folder in dir_ (one per case in table tests).
    QString file(const QString& name) const { return root_ + '/' + name; }
    // TempDir::write is given a name relative to dir_, so the path below root_ is turned back into
    // one. This keeps write and file in agreement after a test has moved root_.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        return dir_.write(QDir(dir_.path()).relativeFilePath(file(name)), bytes);
    }
    QString unsaved() const { return file("Unsaved"); }
    QString movie() const { return unsaved() + '/' + movieName; }
    QString metadataPath() const { return unsaved() + '/' + metadataName; }
    QString package() const { return file("Projects/Demo.ostrel"); }

    // A recording in the unsaved folder whose metadata names these companions.
    RecordingMetadata recordWith(const QMap<QString, QByteArray>& companions, RecordingMetadata metadata = {})
    {
        write("Unsaved/" + movieName, "screen movie");
        for (auto it = companions.begin(); it != companions.end(); ++it)
            write("Unsaved/" + it.key(), it.value());
        // Size and moves are filled in for every recording, so there is content beyond the
        // companion names that a package has to carry over.
        metadata.displayWidth = 1920;
        metadata.displayHeight = 1080;
        metadata.moves = {Move{0.1, 0.25, 0.75}};
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(metadata.write(metadataPath()));
        // Returns the metadata as written, with the fields added above, so a test can derive the
        // expected content of a package from it.
        return metadata;
    }

    // Exceptions pass through to the caller, which the failure tests rely on. A second call
    // replaces the package the first one made.
    void createPackage(const ProjectState& state = sampleState())
    {
        ProjectPackage::create(package(), movie(), metadataPath(), state);
    }

    TempDir dir_;
    // Initialised from dir_, so it has to be declared after it. Table tests point it at a fresh
    // folder for each case.
    QString root_ = dir_.path();
};

} // namespace

// The names inside a package follow the role of a file and not its name in the recording: "Ostrel
// 2024-03-05 14.07.09 system.m4a" becomes "system.m4a". The metadata has to be changed to match,
// or its companions could not be found in the package.
TEST_F(ProjectPackageTest, CopiesEveryCompanionUnderItsMemberNameAndRewritesTheNames)
{
    const QString base = "Ostrel 2024-03-05 14.07.09";
    RecordingMetadata recorded;
    recorded.cameraFile = (base + " camera.mov").toStdString();
    recorded.cameraOffset = 0.4;
    recorded.audioFile = (base + " audio.m4a").toStdString();
    recorded.audioOffset = 0.2;
    recorded.systemAudioFile = (base + " system.m4a").toStdString();
    recorded.systemAudioOffset = 0;
    recorded.deviceAudioFile = (base + " device.m4a").toStdString();
    recorded.deviceAudioOffset = 0;
    recorded.isDeviceRecording = true;
    // Takes the result back because recordWith adds the display size and the moves; the expected
    // encoding below would lack them otherwise.
    recorded = recordWith({{base + " camera.mov", "camera"}, {base + " audio.m4a", "microphone"},
                           {base + " system.m4a", "system"}, {base + " device.m4a", "device"}},
                          recorded);

    createPackage();

    EXPECT_EQ(entries(package()), (QStringList{"audio.m4a", "camera.mov", "device.m4a", "metadata.json",
                                               "project.json", "system.m4a", "video.mov"}));
    EXPECT_EQ(readAll(package() + "/video.mov"), "screen movie");
    EXPECT_EQ(readAll(package() + "/camera.mov"), "camera");
    EXPECT_EQ(readAll(package() + "/audio.m4a"), "microphone");
    EXPECT_EQ(readAll(package() + "/system.m4a"), "system");
    EXPECT_EQ(readAll(package() + "/device.m4a"), "device");

    RecordingMetadata expected = recorded;
    expected.cameraFile = "camera.mov";
    expected.audioFile = "audio.m4a";
    expected.systemAudioFile = "system.m4a";
    expected.deviceAudioFile = "device.m4a";
    // Compact, with only the names changed: offsets and the rest as recorded.
    EXPECT_EQ(readAll(package() + "/metadata.json").toStdString(), expected.encode());
    // Nothing staged is left beside the package.
    EXPECT_EQ(entries(file("Projects")), QStringList{"Demo.ostrel"});

    // The package reads back as the recording it stands for.
    const Recording recording = ProjectPackage::recording(package());
    EXPECT_EQ(recording.moviePath, QDir::cleanPath(package()) + "/video.mov");
    const auto metadata = RecordingMetadata::read(recording.metadataPath());
    ASSERT_TRUE(metadata);
    // The rewritten name has to lead to a file in the package, which is how a reader gets from the
    // metadata to its companions.
    EXPECT_FALSE(RecordingMetadata::companionPath(*recording.projectPath, metadata->deviceAudioFile).isEmpty());
}

TEST_F(ProjectPackageTest, MetadataWithoutCompanionsIsCopiedByteForByte)
{
    recordWith({});
    createPackage();
    EXPECT_EQ(entries(package()), (QStringList{"metadata.json", "project.json", "video.mov"}));
    // With no name to change, the file is taken over as it is. Decoding and encoding it again
    // could alter the bytes.
    EXPECT_EQ(readAll(package() + "/metadata.json"), readAll(metadataPath()));
}

TEST_F(ProjectPackageTest, WithoutAMetadataFileThePackageHasNone)
{
    write("Unsaved/" + movieName, "screen movie");
    ProjectPackage::create(package(), movie(), std::nullopt, sampleState());
    EXPECT_EQ(entries(package()), (QStringList{"project.json", "video.mov"}));
    // A path where no file exists counts the same as no path: the package is made without metadata
    // and no error is raised.
    ProjectPackage::create(package(), movie(), metadataPath(), sampleState());
    EXPECT_EQ(entries(package()), (QStringList{"project.json", "video.mov"}));
}

TEST_F(ProjectPackageTest, MissingAndUnsafeCompanionNamesAreNeitherOpenedNorCopied)
{
    // Files that an unsafe name would reach, were it joined to the folder.
    write("secret.m4a", "outside");
    write("Unsaved/sub/nested.m4a", "nested");
    RecordingMetadata recorded;
    // One name has no file behind it. The others reach real files through a parent folder, an
    // absolute path and a subfolder, so it is the form of the name that has to keep them out.
    recorded.cameraFile = "gone camera.mov";
    recorded.audioFile = "../secret.m4a";
    recorded.systemAudioFile = file("secret.m4a").toStdString();
    recorded.deviceAudioFile = "sub/nested.m4a";
    recordWith({}, recorded);

    createPackage();

    EXPECT_EQ(entries(package()), (QStringList{"metadata.json", "project.json", "video.mov"}));
    // Every name is kept as it was, so the file is not rewritten.
    EXPECT_EQ(readAll(package() + "/metadata.json"), readAll(metadataPath()));
}

TEST_F(ProjectPackageTest, CompanionsBehindLinksAreNotCopied)
{
    // A link to a file outside the folder, and one to a file inside it: the
    // package never holds what a link points at.
    const QString outside = write("outside camera.mov", "outside");
    // These names are plain and pass as file names of the folder. What rules them out is that each
    // one turns out to be a link.
    RecordingMetadata recorded;
    recorded.cameraFile = "cam.mov";
    recorded.audioFile = "link.m4a";
    recorded.systemAudioFile = "inner link.m4a";
    // Runs before the links are made, since it creates the "Unsaved" folder they go into.
    // "inner.m4a" is named by no metadata field and therefore stays out as well.
    recordWith({{"inner.m4a", "inner"}}, recorded);
    ASSERT_TRUE(QFile::link(outside, unsaved() + "/cam.mov"));
    ASSERT_TRUE(QFile::link("/etc/passwd", unsaved() + "/link.m4a"));
    ASSERT_TRUE(QFile::link(unsaved() + "/inner.m4a", unsaved() + "/inner link.m4a"));

    createPackage();

    EXPECT_EQ(entries(package()), (QStringList{"metadata.json", "project.json", "video.mov"}));
}

TEST_F(ProjectPackageTest, AMovieOrMetadataBehindALinkIsNeverFollowed)
{
    recordWith({});
    const QString linkedMovie = file("Unsaved/linked.mov");
    ASSERT_TRUE(QFile::link("/etc/passwd", linkedMovie));
    // Written out instead of using EXPECT_THROW because the description has to name the reason and
    // is checked as well.
    try {
        ProjectPackage::create(package(), linkedMovie, metadataPath(), sampleState());
        FAIL() << "a linked movie was copied";
    } catch (const ProjectPackageError& error) {
        EXPECT_TRUE(error.description().contains("symbolic link")) << error.what();
    }
    EXPECT_FALSE(QFileInfo::exists(package()));
    // The refusal must leave neither a package nor a staging folder. A target folder that was
    // never created gives an empty list too.
    EXPECT_EQ(entries(file("Projects")), QStringList{});

    const QString linkedMetadata = file("Unsaved/linked.json");
    ASSERT_TRUE(QFile::link(metadataPath(), linkedMetadata));
    // Unlike the movie, metadata is optional: a link in its place is passed over and the package
    // is made without it.
    ProjectPackage::create(package(), movie(), linkedMetadata, sampleState());
    EXPECT_EQ(entries(package()), (QStringList{"project.json", "video.mov"}));
}

TEST_F(ProjectPackageTest, SaveAsFromAPackageCopiesItsCompanionsAndItsMetadataUnchanged)
{
    RecordingMetadata recorded;
    recorded.cameraFile = "cam.mov";
    recorded.cameraOffset = 1.5;
    recordWith({{"cam.mov", "camera"}}, recorded);
    createPackage();

    const QString copy = file("Projects/Copy.ostrel");
    // The source is itself a package, so its companions already have their names by role. Nothing
    // has to be renamed, which is why the metadata is expected to stay byte for byte the same.
    ProjectPackage::create(copy, package() + "/video.mov", package() + "/metadata.json", sampleState());

    EXPECT_EQ(readAll(copy + "/metadata.json"), readAll(package() + "/metadata.json"));
    EXPECT_EQ(readAll(copy + "/camera.mov"), "camera");
    EXPECT_EQ(snapshot(copy), snapshot(package()));
}

TEST_F(ProjectPackageTest, ProjectFileIsPrettySortedWithFormatVersionOne)
{
    recordWith({});
    ProjectState state = sampleState();
    // A version other than 1 shows that the written file gets the format's own number and not the
    // one the caller's state carries.
    state.formatVersion = 7;
    state.playbackSpeed = std::nullopt;
    createPackage(state);

    ProjectState written = state;
    written.formatVersion = 1;
    const QByteArray text = readAll(package() + "/project.json");
    EXPECT_EQ(text.toStdString(), writeJson(toJson(written), JsonStyle::PrettySorted));
    EXPECT_TRUE(text.contains("\n  \"formatVersion\" : 1,"));
    // An unset value is left out altogether; it does not appear as null.
    EXPECT_FALSE(text.contains("playbackSpeed"));
    EXPECT_FALSE(text.contains("null"));

    const auto read = ProjectPackage::readState(package());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, written);
    EXPECT_EQ(state.formatVersion, 7); // the caller's state keeps its own version

    // The state passed here still says 7, so save has to set the version just as create does.
    ProjectPackage::save(state, package());
    EXPECT_EQ(readAll(package() + "/project.json"), text); // saving again writes the same bytes
}

// A recording's files are the user's alone (mode 0600); its package's
// project file is too, when made and when an older package is saved again.
TEST_F(ProjectPackageTest, TheProjectFileHasTheModeOfItsSiblings)
{
    RecordingMetadata recorded;
    recorded.cameraFile = "cam.mov";
    recordWith({{"cam.mov", "camera"}}, recorded);
    // Sets the mode explicitly, as the files written by the fixture would otherwise depend on the
    // umask of the process running the tests.
    for (const QString& name : QDir(unsaved()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::setPermissions(unsaved() + '/' + name, QFile::ReadOwner | QFile::WriteOwner));
    createPackage();
    const QStringList files = QDir(package()).entryList(QDir::Files);
    ASSERT_EQ(files, (QStringList{"camera.mov", "metadata.json", "project.json", "video.mov"}));
    for (const QString& name : files)
        EXPECT_EQ(test::fileModeOf(package() + '/' + name), 0600u) << name.toStdString();

    // Loosens the mode, as an older package might have it. The save has to bring it back to 0600
    // and not carry over the mode of the file it replaces.
    ASSERT_EQ(::chmod(QFile::encodeName(package() + "/project.json").constData(), 0644), 0);
    ProjectPackage::save(sampleState(), package());
    EXPECT_EQ(test::fileModeOf(package() + "/project.json"), 0600u);
}

TEST_F(ProjectPackageTest, ReadStateRefusesWhatDoesNotDecodeAndFlagsNewerFormats)
{
    write("A.ostrel/project.json", "{ not json");
    EXPECT_FALSE(ProjectPackage::readState(file("A.ostrel")));
    EXPECT_FALSE(ProjectPackage::readState(file("Missing.ostrel")));

    // The folder exists but its project file does not decode. Saving does not depend on the old
    // content and puts a valid file in its place.
    ProjectPackage::save(sampleState(), file("A.ostrel"));
    QByteArray text = readAll(file("A.ostrel/project.json"));
    // Raises the version to 2 and adds an unknown key. The state still loads, and the caller
    // learns from isNewerFormat that the file came from a later format.
    text.replace("\"formatVersion\" : 1", "\"formatVersion\" : 2, \"futureKey\" : true");
    write("A.ostrel/project.json", text);
    const auto newer = ProjectPackage::readState(file("A.ostrel"));
    ASSERT_TRUE(newer);
    EXPECT_TRUE(newer->isNewerFormat());

    // A link in the project file's place is not read, whether it points to
    // a project file or to a FIFO (which would never be done with).
    write("B.ostrel/project.json", readAll(file("A.ostrel/project.json")));
    // Shows that the file can be read where it lies, so a refusal through the link below comes
    // from the link and not from the content.
    ASSERT_TRUE(ProjectPackage::readState(file("B.ostrel")));
    const QString fifo = file("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& target : {file("B.ostrel/project.json"), fifo}) {
        ASSERT_TRUE(QDir().mkpath(file("C.ostrel")));
        // Clears the link of the round before, because QFile::link does not overwrite. This
        // removes the link and leaves its target alone.
        QFile::remove(file("C.ostrel/project.json"));
        ASSERT_TRUE(QFile::link(target, file("C.ostrel/project.json")));
        EXPECT_FALSE(ProjectPackage::readState(file("C.ostrel"))) << target.toStdString();
    }
}

TEST_F(ProjectPackageTest, ReplacingAPackageDropsFilesTheNewOneLacks)
{
    RecordingMetadata recorded;
    recorded.cameraFile = "cam.mov";
    recordWith({{"cam.mov", "camera"}}, recorded);
    createPackage();
    // A file that no package would contain. It survives if the new content is merged into the old
    // folder and disappears if the folder is replaced as a whole.
    write("Projects/Demo.ostrel/stale.txt", "old");

    // The metadata still names the camera file, which is now gone, so the second package is made
    // without it and must not keep the copy from the first.
    QFile::remove(unsaved() + "/cam.mov");
    createPackage();

    EXPECT_EQ(entries(package()), (QStringList{"metadata.json", "project.json", "video.mov"}));
    EXPECT_EQ(entries(file("Projects")), QStringList{"Demo.ostrel"});
}

// Each failure leaves the package that was there byte for byte, reports a
// description, and leaves no staging folder behind.
TEST_F(ProjectPackageTest, AFailedCreateLeavesTheOldPackageIntact)
{
    // A case first gets a good package, then breakIt disturbs the source or the target, and the
    // state is passed to the second create. The label also serves as the name of the case's own
    // folder.
    struct Case {
        const char* what;
        std::function<void(ProjectPackageTest&)> breakIt;
        std::function<ProjectState()> state;
    };
    const auto nanState = [] {
        ProjectState state = sampleState();
        // JSON has no way to write NaN, so encoding this state fails while the recording itself is
        // in order.
        state.cropLeft = std::numeric_limits<double>::quiet_NaN();
        return state;
    };
    // An unreadable companion has to end in an error, while one that does not exist is merely
    // skipped: the user's file is there and would be silently lost from the project.
    const std::vector<Case> cases = {
        {"movie missing", [](ProjectPackageTest& t) { QFile::remove(t.movie()); }, sampleState},
        {"state not encodable", [](ProjectPackageTest&) {}, nanState},
        {"companion unreadable",
         [](ProjectPackageTest& t) { ::chmod(QFile::encodeName(t.unsaved() + "/cam.mov").constData(), 0); },
         sampleState},
        {"target folder read-only",
         [](ProjectPackageTest& t) { ::chmod(QFile::encodeName(t.file("Projects")).constData(), 0555); }, sampleState},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder per case keeps the changed modes and removed files of one case out of the next.
        root_ = dir_.file(c.what);
        RecordingMetadata recorded;
        recorded.cameraFile = "cam.mov";
        recordWith({{"cam.mov", "camera"}}, recorded);
        createPackage();
        const auto before = snapshot(package());

        c.breakIt(*this);
        {
            // Root could read the companion with mode 0 and write to the read-only folder, so both
            // cases need the lower rights during the call.
            WithoutRootOverrides asUser;
            try {
                createPackage(c.state());
                // Records the failure without leaving the test, so the folder's mode is still
                // restored below and the remaining cases still run.
                ADD_FAILURE() << "create succeeded";
            } catch (const ProjectPackageError& error) {
                EXPECT_FALSE(error.description().isEmpty());
            }
        }
        ::chmod(QFile::encodeName(file("Projects")).constData(), 0755);
        EXPECT_EQ(snapshot(package()), before);
        EXPECT_EQ(entries(file("Projects")), QStringList{"Demo.ostrel"});
    }
}

// The old package cannot be moved aside (a sticky folder where it belongs to
// someone else): the new one is not put in, and the old one stays.
TEST_F(ProjectPackageTest, AFailedSwapLeavesTheOldPackageIntact)
{
    // Handing a folder to another owner takes root, so the test cannot set up its situation for an
    // ordinary user and skips itself.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the package another owner";
    recordWith({});
    createPackage();
    const auto before = snapshot(package());
    const QByteArray projects = QFile::encodeName(file("Projects"));
    const QByteArray demo = QFile::encodeName(package());
    // With the sticky bit, anyone may add entries, but an entry can be renamed or removed only by
    // its owner, the folder's owner or a privileged process. The new package can therefore still
    // be staged here, and the failure comes when the old one has to move.
    ASSERT_EQ(::chmod(projects.constData(), 01777), 0);
    // The folder changes hands too, since its owner could otherwise still move the package.
    ASSERT_EQ(::chown(projects.constData(), 65534, 65534), 0);
    ASSERT_EQ(::chown(demo.constData(), 65534, 65534), 0);
    {
        WithoutRootOverrides asUser;
        EXPECT_THROW(createPackage(), ProjectPackageError);
    }
    EXPECT_EQ(snapshot(package()), before);
    // The staged package must be gone as well, although the swap it was made for did not happen.
    EXPECT_EQ(entries(file("Projects")), QStringList{"Demo.ostrel"});
}

TEST_F(ProjectPackageTest, AFailedSaveKeepsTheOldProjectFile)
{
    recordWith({});
    createPackage();
    const QByteArray before = readAll(package() + "/project.json");
    ProjectState broken = sampleState();
    // JSON cannot express infinity either. The state has to be encoded before the old project file
    // is touched, or the failure would cost the user that file.
    broken.trimEnd = std::numeric_limits<double>::infinity();
    EXPECT_THROW(ProjectPackage::save(broken, package()), ProjectPackageError);
    // Saving needs a package that exists; it does not create the folder, which would give a
    // package without a movie.
    EXPECT_THROW(ProjectPackage::save(sampleState(), file("Nowhere.ostrel")), ProjectPackageError);
    EXPECT_EQ(readAll(package() + "/project.json"), before);
    // No temporary file from the failed save remains in the package.
    EXPECT_EQ(entries(package()), (QStringList{"metadata.json", "project.json", "video.mov"}));
}
