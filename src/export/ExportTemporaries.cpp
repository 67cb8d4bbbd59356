/*
 * Keeps a record on disk of each temporary an export is about to write. The UUID ties the two
 * together: it names both the entry in the list folder and the temporary beside the destination,
 * and the entry's content is the temporary's path. An export calls create and later release;
 * removeLeftovers goes through the entries that were never released.
 */
#include "export/ExportTemporaries.h"

#include "platform/desktop/DurableFile.h"
#include "platform/desktop/PrivateFolder.h"
#include "platform/desktop/RegularFile.h"
#include "storage/RecordingStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

namespace ostrel {
namespace {

// The longest path an entry holds.
constexpr qint64 kMaximumEntryBytes = 8192;

QString entryPath(const QString& uuid)
{
    return ExportTemporaries::listFolder() + QLatin1Char('/') + uuid;
}

const QRegularExpression& uuidName()
{
    // Upper case only, matching the toUpper() in create; a change to one needs the other, or
    // release and removeLeftovers would skip the entries.
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return pattern;
}

// The temporary's UUID, from its "<UUID>.<suffix>" name.
QString uuidOf(const QString& path)
{
    return QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
}

// Whether what is at path is a regular file of this user, not a link.
bool ownRegularFile(const QString& path)
{
    // lstat does not follow a link, so a link at path fails S_ISREG whatever it points to.
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode)
        && info.st_uid == ::getuid();
}

} // namespace

QString ExportTemporaries::listFolder()
{
    return RecordingStore::dataDirectory() + QStringLiteral("/Exports in progress");
}

QString ExportTemporaries::create(const QString& destination, const QString& suffix)
{
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString path = QFileInfo(destination).absoluteDir().filePath(uuid + QLatin1Char('.') + suffix);
    // The entry is written before the caller has the path, so a kill at any later moment finds the
    // file listed. An entry whose file was never made is simply dropped by removeLeftovers.
    if (PrivateFolder::ensure(listFolder()))
        DurableFile::replace(entryPath(uuid), QFile::encodeName(path), DurableFile::Access::OwnerOnly);
    return path;
}

void ExportTemporaries::release(const QString& path)
{
    // Checked because the name becomes part of a path to delete; a path without such a UUID leaves
    // the list untouched.
    const QString uuid = uuidOf(path);
    if (uuidName().match(uuid).hasMatch())
        QFile::remove(entryPath(uuid));
}

int ExportTemporaries::removeLeftovers()
{
    const QDir folder(listFolder());
    int removed = 0;
    for (const QString& uuid : folder.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        if (!uuidName().match(uuid).hasMatch())
            continue; // not an entry of ours
        QFile entry;
        if (openRegularFile(entry, folder.filePath(uuid)) && entry.size() <= kMaximumEntryBytes) {
            const QString path = QFile::decodeName(entry.readAll());
            // Only the file this entry made: its name, in an absolute place.
            if (QFileInfo(path).isAbsolute() && uuidOf(path) == uuid
                && QFileInfo(path).fileName().startsWith(uuid + QLatin1Char('.')) && ownRegularFile(path)
                && QFile::remove(path))
                ++removed;
        }
        // The entry goes even when its file was missing, refused or could not be removed, so no
        // entry is tried twice.
        QFile::remove(folder.filePath(uuid));
    }
    return removed;
}

} // namespace ostrel
