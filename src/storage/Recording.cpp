/*
 * Derives a recording's identity, metadata path and date from its two paths, asking the file
 * system anew each time links or dates matter.
 */
#include "storage/Recording.h"

#include <QDir>
#include <QFileInfo>

namespace ostrel {

QString Recording::id() const
{
    return projectPath.value_or(moviePath);
}

bool Recording::sameID(const QString& a, const QString& b)
{
    // Equal strings settle it without touching the disk. An empty identity matches only another
    // empty one and is never resolved as a path.
    return a == b || (!a.isEmpty() && !b.isEmpty() && realPath(a) == realPath(b));
}

QString Recording::realPath(const QString& path)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : real;
}

QString Recording::metadataPath() const
{
    if (projectPath)
        return *projectPath + QStringLiteral("/metadata.json");
    const QFileInfo movie(moviePath);
    // Only the last extension goes: "Take 1.2.mov" gives "Take 1.2.json".
    return movie.path() + QLatin1Char('/') + movie.completeBaseName() + QStringLiteral(".json");
}

QDateTime Recording::created() const
{
    const QFileInfo file(moviePath);
    if (!file.exists())
        return distantPast();
    QDateTime date = file.birthTime();
    if (!date.isValid())
        date = file.lastModified();
    return date.isValid() ? date : distantPast();
}

QDateTime Recording::distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

} // namespace ostrel
