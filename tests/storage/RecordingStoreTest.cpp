/*
 * Checks how RecordingStore finds unsaved recordings and recent projects, and how RecentDocuments
 * orders and merges its entries. The unsaved-folder tests use a real folder under XDG_DATA_HOME
 * that their fixture deletes before each test, so the variable has to name a scratch location. The
 * recent-project tests add paths and read them back from RecentDocuments or through
 * RecordingStore::refresh(); that list outlasts a single test, so the fixture empties it before
 * and after. The plain tests check how ids and companion paths derive from a movie's path.
 */
#include "storage/RecentDocuments.h"
#include "storage/RecordingStore.h"
#include "platform/desktop/AppSettings.h"

#include "common/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ostrel;
using ostrel::test::TempDir;

namespace {

QStringList fileNames(const QList<Recording>& recordings)
{
    QStringList names;
    for (const Recording& recording : recordings)
        names.append(QFileInfo(recording.moviePath).fileName());
    return names;
}

class UnsavedFolderTest : public ::testing::Test {
protected:
    void SetUp() override { QDir(expected()).removeRecursively(); }

    static QString expected()
    {
        return qEnvironmentVariable("XDG_DATA_HOME") + "/Ostrel/Unsaved";
    }
    // The folder has to exist already, since QFile creates no directories; callers ask for
    // unsavedDirectory() first. A failed ASSERT leaves only this function, not the calling test.
    static void touch(const QString& name)
    {
        QFile file(expected() + '/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }
};

class RecentProjectsTest : public ::testing::Test {
protected:
    void SetUp() override { RecentDocuments::clear(); }
    void TearDown() override { RecentDocuments::clear(); }
    TempDir dir_;
};

} // namespace

TEST_F(UnsavedFolderTest, IsMadeOnFirstUseInTheDataFolder)
{
    ASSERT_FALSE(QFileInfo::exists(expected()));
    EXPECT_EQ(RecordingStore::unsavedDirectory(), expected());
    EXPECT_TRUE(QFileInfo(expected()).isDir());
    EXPECT_TRUE(RecordingStore::unsavedRecordings().isEmpty());
}

// Recordings are private: the folder is the user's alone, also when an older
// version made it readable to everyone.
TEST_F(UnsavedFolderTest, IsPrivate)
{
    RecordingStore::unsavedDirectory();
    EXPECT_EQ(ostrel::test::fileModeOf(expected()), 0700u);
    ASSERT_EQ(::chmod(QFile::encodeName(expected()).constData(), 0755), 0);
    // Listing alone has to tighten the mode from 0755 back to 0700, without a separate call to
    // unsavedDirectory().
    RecordingStore::unsavedRecordings();
    EXPECT_EQ(ostrel::test::fileModeOf(expected()), 0700u);
}

TEST_F(UnsavedFolderTest, ListsScreenMoviesOnly)
{
    RecordingStore::unsavedDirectory();
    // Three of these names should remain. Companion suffixes are matched by case, so " camera.mov"
    // and " kamera.mov" are left out while "X Camera.mov" counts as a screen movie. The extension
    // ignores case, so "clip.MOV" stays.
    for (const char* name : {"Ostrel 2024-03-05 14.07.09.mov", "Ostrel 2024-03-05 14.07.09 camera.mov",
                             "Ostrel 2024-03-05 14.07.09 audio.m4a", "Ostrel 2024-03-05 14.07.09 system.m4a",
                             "Ostrel 2024-03-05 14.07.09.json", "X kamera.mov", "X Camera.mov",
                             "clip.MOV", ".hidden.mov", "notes.txt", "mov"})
        touch(name);
    QDir(expected()).mkdir("folder.mov");

    QStringList names = fileNames(RecordingStore::unsavedRecordings());
    // Files made this quickly can share a timestamp, so the names are sorted before comparing.
    // Capitals sort before small letters, which puts "clip.MOV" last.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Ostrel 2024-03-05 14.07.09.mov", "X Camera.mov", "clip.MOV"}));
    for (const Recording& recording : RecordingStore::unsavedRecordings())
        EXPECT_FALSE(recording.projectPath.has_value());
}

TEST_F(UnsavedFolderTest, NewestFirst)
{
    RecordingStore::unsavedDirectory();
    for (const char* name : {"first.mov", "second.mov", "third.mov"}) {
        touch(name);
        // The pause keeps the file times apart; with equal times, newest first would not settle
        // the order.
        QThread::msleep(20);
    }
    EXPECT_EQ(fileNames(RecordingStore::unsavedRecordings()),
              (QStringList{"third.mov", "second.mov", "first.mov"}));
}

TEST(RecordingFiles, NamesShareTheMoviesBaseName)
{
    const QString movie = "/data/Unsaved/" + RecordingStore::movieFileName(
        QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(movie, "/data/Unsaved/Ostrel 2024-03-05 14.07.09.mov");
    EXPECT_EQ(RecordingStore::cameraPath(movie), "/data/Unsaved/Ostrel 2024-03-05 14.07.09 camera.mov");
    EXPECT_EQ(RecordingStore::audioPath(movie), "/data/Unsaved/Ostrel 2024-03-05 14.07.09 audio.m4a");
    EXPECT_EQ(RecordingStore::systemAudioPath(movie), "/data/Unsaved/Ostrel 2024-03-05 14.07.09 system.m4a");
    EXPECT_EQ(RecordingStore::deviceAudioPath(movie), "/data/Unsaved/Ostrel 2024-03-05 14.07.09 device.m4a");
    EXPECT_EQ(Recording{movie}.metadataPath(), "/data/Unsaved/Ostrel 2024-03-05 14.07.09.json");
}

TEST(Recording, IdentityMetadataAndCreationDate)
{
    const Recording unsaved{"/u/Ostrel 2024-03-05 14.07.09.mov", std::nullopt};
    const Recording project{"/p/A.ostrel/video.mov", "/p/A.ostrel"};
    // The movie lies outside the package here, which shows that the metadata path follows
    // projectPath and not the movie's folder.
    const Recording oddProject{"/elsewhere/movie.mov", "/p/A.ostrel"};
    EXPECT_EQ(unsaved.id(), unsaved.moviePath);
    EXPECT_EQ(project.id(), "/p/A.ostrel");
    EXPECT_NE(Recording({"/u/x.mov", std::nullopt}).id(), Recording({"/u/x.mov", "/p/x.ostrel"}).id());
    EXPECT_EQ(oddProject.metadataPath(), "/p/A.ostrel/metadata.json");
    EXPECT_EQ(Recording{"/u/movie"}.metadataPath(), "/u/movie.json");

    TempDir dir;
    const Recording real{dir.write("now.mov", "x")};
    // This movie does not exist, so the date falls back to distantPast() even though the file name
    // carries one.
    EXPECT_EQ(unsaved.created(), Recording::distantPast());
    EXPECT_GT(real.created(), QDateTime::currentDateTime().addSecs(-60));
    EXPECT_LT(Recording::distantPast(), QDateTime::fromMSecsSinceEpoch(0));
}

TEST_F(RecentProjectsTest, KeepsExistingPackagesInRecentOrder)
{
    for (const char* name : {"A.ostrel", "B.OSTREL", "C.ostrel"})
        ASSERT_TRUE(QDir(dir_.path()).mkdir(name));
    dir_.write("D.mov", "x");
    // The last one added is the most recent, so the order would be A, B, C, D. D.mov is a plain
    // file and C.ostrel is deleted after being added, which leaves A and B.
    for (const char* name : {"D.mov", "C.ostrel", "B.OSTREL", "A.ostrel"})
        RecentDocuments::add(dir_.file(name));
    QDir(dir_.file("C.ostrel")).removeRecursively();

    RecordingStore store;
    int changes = 0;
    QObject::connect(&store, &RecordingStore::recordingsChanged, [&] { ++changes; });
    store.refresh();
    EXPECT_EQ(changes, 1);
    const QList<Recording> expected{
        {dir_.file("A.ostrel/video.mov"), dir_.file("A.ostrel")},
        {dir_.file("B.OSTREL/video.mov"), dir_.file("B.OSTREL")},
    };
    EXPECT_EQ(store.recordings(), expected);
}

TEST_F(RecentProjectsTest, ListIsBoundedAndMovesReopenedToFront)
{
    // With a bound of 10, for example, p0 to p12 are added and p12 down to p3 stay. Adding p5
    // again moves it to the front without growing the list, so p12 comes second and p2 is gone.
    // None of these packages exist, so paths() does not drop missing ones.
    for (int i = 0; i < RecentDocuments::maximumCount + 3; ++i)
        RecentDocuments::add(dir_.file(QString("p%1.ostrel").arg(i)));
    RecentDocuments::add(dir_.file("sub/../p5.ostrel"));
    const QStringList paths = RecentDocuments::paths();
    ASSERT_EQ(paths.size(), RecentDocuments::maximumCount);
    EXPECT_EQ(paths.front(), dir_.file("p5.ostrel"));
    EXPECT_EQ(paths.count(dir_.file("p5.ostrel")), 1);
    EXPECT_EQ(paths.at(1), dir_.file(QString("p%1.ostrel").arg(RecentDocuments::maximumCount + 2)));
    EXPECT_FALSE(paths.contains(dir_.file("p2.ostrel")));

    RecentDocuments::remove(dir_.file("p5.ostrel"));
    EXPECT_FALSE(RecentDocuments::paths().contains(dir_.file("p5.ostrel")));
}

// A project opened through a link to it and through a link to its folder is
// one recent project, listed once; so is an entry stored through a link.
TEST_F(RecentProjectsTest, AProjectReachedThroughLinksIsListedOnce)
{
    ASSERT_TRUE(QDir(dir_.path()).mkpath("Real/Linked.ostrel"));
    const QString real = QFileInfo(dir_.file("Real/Linked.ostrel")).canonicalFilePath();
    ASSERT_TRUE(QFile::link(real, dir_.file("Alias.ostrel")));
    ASSERT_TRUE(QFile::link(dir_.file("Real"), dir_.file("Through")));
    // Writing the setting directly goes around add(), which puts an unresolved link in the stored
    // list.
    AppSettings::setValue(QStringLiteral("recentDocuments"), QStringList{dir_.file("Alias.ostrel")});
    for (const QString& path : {dir_.file("Through/Linked.ostrel"), real, dir_.file("Alias.ostrel")})
        RecentDocuments::add(path);
    EXPECT_EQ(RecentDocuments::paths(), QStringList{real});
    // This spelling differs from the listed path, so links have to be resolved before entries are
    // compared for removal.
    RecentDocuments::remove(dir_.file("Through/Linked.ostrel"));
    EXPECT_TRUE(RecentDocuments::paths().isEmpty());
}
