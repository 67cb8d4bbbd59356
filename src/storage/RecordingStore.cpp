/*
 * Builds the list of saved packages from RecentDocuments and scans the unsaved folder for movies
 * that have no package yet. The two sides share no state: refresh() replaces recordings_ and
 * signals it, while unsavedRecordings() reads the disk on each call and returns a fresh list.
 * Companion files take their names from the movie's path, so the scan tells movies from companions
 * by name alone.
 */
#include "storage/RecordingStore.h"

#include "storage/RecentDocuments.h"

#include "platform/desktop/PrivateFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <algorithm>
#include <utility>
#include <vector>

namespace ostrel {
namespace {

bool hasExtension(const QFileInfo& file, QLatin1String extension)
{
    return file.suffix().compare(extension, Qt::CaseInsensitive) == 0;
}

bool isCameraMovie(const QString& name)
{
    return name.endsWith(QLatin1String(" camera.mov")) || name.endsWith(QLatin1String(" kamera.mov"));
}

// completeBaseName() drops only the last extension, which matters because movie names carry dots
// in the time: "Ostrel 2024-03-05 09.05.03.mov" with " camera.mov" gives "Ostrel 2024-03-05
// 09.05.03 camera.mov", where baseName() would stop at "09".
QString companion(const QString& moviePath, QLatin1String suffix)
{
    const QFileInfo movie(moviePath);
    return movie.path() + QLatin1Char('/') + movie.completeBaseName() + suffix;
}

} // namespace

RecordingStore::RecordingStore(QObject* parent) : QObject(parent) {}

void RecordingStore::refresh()
{
    QList<Recording> found;
    for (const QString& path : RecentDocuments::paths()) {
        const QFileInfo package(path);
        if (!hasExtension(package, QLatin1String("ostrel")) || !package.exists())
            continue;
        const QString packagePath = QDir::cleanPath(package.absoluteFilePath());
        found.append(Recording{packagePath + QStringLiteral("/video.mov"), packagePath});
    }
    // The new list is in place before the signal, so a slot that reads recordings() sees it. The
    // signal goes out even when the list came out the same.
    recordings_ = std::move(found);
    emit recordingsChanged();
}

QString RecordingStore::dataDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Ostrel");
}

QString RecordingStore::unsavedDirectory()
{
    // Recordings are private until the user saves them somewhere.
    const QString path = dataDirectory() + QStringLiteral("/Unsaved");
    PrivateFolder::ensure(path);
    return path;
}

QList<Recording> RecordingStore::unsavedRecordings()
{
    const QDir folder(unsavedDirectory());
    std::vector<std::pair<Recording, QDateTime>> items;
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        // Of the companions named below, only the camera movie shares the ".mov" extension; the
        // audio and JSON files already fail the first test.
        if (!hasExtension(file, QLatin1String("mov")) || isCameraMovie(file.fileName()))
            continue;
        Recording recording{file.absoluteFilePath(), std::nullopt};
        // Dates are read once per file before sorting, because created() asks the file system on
        // each call and the comparator needs values that hold still.
        QDateTime created = recording.created();
        items.emplace_back(std::move(recording), std::move(created));
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    QList<Recording> result;
    for (auto& item : items)
        result.append(std::move(item.first));
    return result;
}

QString RecordingStore::movieFileName(const QDateTime& start)
{
    return QStringLiteral("Ostrel ")
        + QLocale::system().toString(start.toLocalTime(), QStringLiteral("yyyy-MM-dd HH.mm.ss"))
        + QStringLiteral(".mov");
}

QString RecordingStore::cameraPath(const QString& moviePath)
{
    return companion(moviePath, QLatin1String(" camera.mov"));
}

QString RecordingStore::audioPath(const QString& moviePath)
{
    return companion(moviePath, QLatin1String(" audio.m4a"));
}

QString RecordingStore::systemAudioPath(const QString& moviePath)
{
    return companion(moviePath, QLatin1String(" system.m4a"));
}

QString RecordingStore::deviceAudioPath(const QString& moviePath)
{
    return companion(moviePath, QLatin1String(" device.m4a"));
}

QString RecordingStore::keptEditsPath(const QString& moviePath)
{
    return companion(moviePath, QLatin1String(" project.json"));
}

} // namespace ostrel

#include "moc_RecordingStore.cpp"
