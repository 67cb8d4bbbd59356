#include "storage/Recording.h"

#include <QFileInfo>

namespace ostrel {

QString Recording::id() const
{
    return projectURL.value_or(url);
}

QString Recording::metadataURL() const
{
    if (projectURL)
        return *projectURL + QStringLiteral("/metadata.json");
    const QFileInfo movie(url);
    return movie.path() + QLatin1Char('/') + movie.completeBaseName() + QStringLiteral(".json");
}

QDateTime Recording::created() const
{
    const QFileInfo file(url);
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
