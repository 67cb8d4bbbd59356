// What an export that died with its process leaves beside its destination,
// and what the next start removes of it: the export's own temporaries, and
// nothing of the user's, whatever the list or the folder holds.

#include "ExportWait.h"
#include "MediaFixtures.h"
#include "PlainRenderer.h"
#include "common/EventLoopWait.h"
#include "common/TempDir.h"
#include "export/ExportTemporaries.h"
#include "export/VideoExporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

const char* kChildFolder = "OSTREL_TEST_KILLED_EXPORT_FOLDER";
const char* kChildDataHome = "OSTREL_TEST_KILLED_EXPORT_DATA";

QStringList temporariesIn(const QString& folder)
{
    static const QRegularExpression name(QStringLiteral("^[0-9A-F-]{36}\\.(mp4|m4a)$"));
    return QDir(folder).entryList(QDir::Files).filter(name);
}

// Run by the test below in a child process, which it kills mid-export: an
// export as the app starts it, into the folder and with the data folder the
// parent names; it never ends by itself before the kill.
TEST(KilledExportChild, ExportsUntilKilled)
{
    const QString folder = qEnvironmentVariable(kChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by ExportTemporariesTest only";
    qputenv("XDG_DATA_HOME", qgetenv(kChildDataHome));
    const QString recording = folder + "/recording.mp4";
    ExportSettings settings;
    settings.canvasSize = QSizeF(1920, 1080);
    settings.fps = 30;
    Clip clip;
    clip.start = 0;
    clip.end = 20;
    settings.clips = {clip};
    VideoExporter exporter;
    exporter.setRendererSetup([](const ExportSettings&, QThread*) { return test::PlainRenderer::factory(); });
    exporter.exportMovie(recording, folder + "/Export.mp4", settings);
    test::waitForExport(exporter);
    ADD_FAILURE() << "the export ended before the kill: " << exporter.errorMessage().value_or("").toStdString();
}

TEST(ExportTemporariesTest, AKilledExportsTemporaryGoesAtTheNextStartAndNothingOfTheUsers)
{
    test::TempDir dir;
    const QString folder = dir.path();
    ASSERT_TRUE(test::makeColourMovie(folder + "/recording.mp4", {"red", "blue"}, 320, 240, 30, 20.0));
    // What the user keeps in the same folder, one file named like a temporary.
    const QString userFile = folder + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + ".mp4";
    dir.write(QFileInfo(userFile).fileName(), "the user's own");
    dir.write("Export.mp4", "an earlier export");

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildFolder, folder);
    environment.insert(kChildDataHome, qEnvironmentVariable("XDG_DATA_HOME"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=KilledExportChild.*"});
    ASSERT_TRUE(child.waitForStarted());
    // Killed once its movie has begun to reach the disk.
    const auto temporaryWritten = [&] {
        for (const QString& name : temporariesIn(folder))
            if (name != QFileInfo(userFile).fileName() && QFileInfo(folder + "/" + name).size() > 0)
                return true;
        return false;
    };
    test::waitUntil([&] { return temporaryWritten() || child.state() == QProcess::NotRunning; });
    ASSERT_EQ(child.state(), QProcess::Running) << "the export ended before the kill";
    ASSERT_TRUE(temporaryWritten());
    child.kill();
    child.waitForFinished();
    ASSERT_EQ(temporariesIn(folder).size(), 2) << "the killed export's temporary and the user's file";

    // Entries that name what is no temporary of theirs: a relative path, a
    // link planted at the temporary's name, a file of another name.
    const QDir list(ExportTemporaries::listFolder());
    const auto plant = [&](const QString& entryName, const QString& path) {
        QFile entry(list.filePath(entryName));
        return entry.open(QIODevice::WriteOnly) && entry.write(QFile::encodeName(path)) > 0;
    };
    const auto newUuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); };
    ASSERT_TRUE(plant(QFileInfo(userFile).completeBaseName(), QFileInfo(userFile).fileName()));
    const QString linkUuid = newUuid();
    const QString linked = folder + "/" + linkUuid + ".mp4";
    ASSERT_TRUE(QFile::link(folder + "/Export.mp4", linked));
    ASSERT_TRUE(plant(linkUuid, linked));
    ASSERT_TRUE(plant(newUuid(), userFile));

    VideoExporter::removeLeftovers();
    QStringList left{QFileInfo(userFile).fileName(), QFileInfo(linked).fileName()};
    left.sort();
    EXPECT_EQ(temporariesIn(folder), left);
    EXPECT_EQ(test::readAll(userFile), "the user's own");
    EXPECT_EQ(test::readAll(folder + "/Export.mp4"), "an earlier export");
    EXPECT_TRUE(QFileInfo(linked).isSymLink()) << "a link at a temporary's name is not the export's file";
    EXPECT_TRUE(list.entryList(QDir::Files).isEmpty());
}

} // namespace
} // namespace ostrel
