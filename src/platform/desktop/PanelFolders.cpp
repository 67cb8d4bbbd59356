/*
 * Picks the folder a file panel opens in and stores the last one used, through AppSettings under
 * the caller's key. A stored folder is tested again at each start, since it can vanish between
 * runs.
 */
#include "platform/desktop/PanelFolders.h"

#include "platform/desktop/AppSettings.h"

#include <QDir>
#include <QFileInfo>

namespace ostrel {
namespace {

bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

QString PanelFolders::start(const QString& key, QStandardPaths::StandardLocation location, const QString& preferred)
{
    for (const QString& candidate :
         {preferred, AppSettings::stringValue(key), QStandardPaths::writableLocation(location), QDir::homePath()}) {
        if (isFolder(candidate))
            return QDir::cleanPath(QFileInfo(candidate).absoluteFilePath());
    }
    return QDir::homePath();
}

void PanelFolders::remember(const QString& key, const QString& chosenPath)
{
    if (chosenPath.isEmpty())
        return;
    // /a/b/c.txt gives /a/b. Cleaning drops a trailing slash, so /a/b/ gives /a, the folder that
    // holds it.
    const QString folder = QFileInfo(QDir::cleanPath(chosenPath)).absolutePath();
    if (isFolder(folder))
        AppSettings::setValue(key, folder);
}

} // namespace ostrel
