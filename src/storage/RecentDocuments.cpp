#include "storage/RecentDocuments.h"

#include "platform/desktop/AppSettings.h"

#include <QDir>
#include <QFileInfo>

namespace ostrel {
namespace {

const QString key = QStringLiteral("recentDocuments");

QString normalised(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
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
    list.removeAll(entry);
    list.prepend(entry);
    store(list.mid(0, maximumCount));
}

void RecentDocuments::remove(const QString& path)
{
    QStringList list = paths();
    if (list.removeAll(normalised(path)) > 0)
        store(list);
}

void RecentDocuments::clear()
{
    AppSettings::remove(key);
}

} // namespace ostrel
