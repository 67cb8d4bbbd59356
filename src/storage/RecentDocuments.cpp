#include "storage/RecentDocuments.h"

#include "platform/desktop/AppSettings.h"

#include <QDir>
#include <QFileInfo>

namespace ostrel {
namespace {

const QString key = QStringLiteral("recentDocuments");

// One spelling per project: links are resolved while the package is there,
// so a project reached through two links is one entry.
QString normalised(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Removes every entry that is `entry` however it was spelt when stored.
qsizetype removeSpellings(QStringList& list, const QString& entry)
{
    return list.removeIf([&](const QString& stored) { return normalised(stored) == entry; });
}

void store(const QStringList& paths)
{
    AppSettings::setValue(key, paths);
}

} // namespace

QStringList RecentDocuments::paths()
{
    return AppSettings::value(key).toStringList();
}

void RecentDocuments::add(const QString& path)
{
    const QString entry = normalised(path);
    QStringList list = paths();
    removeSpellings(list, entry);
    list.prepend(entry);
    store(list.mid(0, maximumCount));
}

void RecentDocuments::remove(const QString& path)
{
    QStringList list = paths();
    if (removeSpellings(list, normalised(path)) > 0)
        store(list);
}

void RecentDocuments::clear()
{
    AppSettings::remove(key);
}

} // namespace ostrel
