/*
 * Creates a directory first and inspects it afterwards, so one that was already there has to pass
 * the same checks as a new one. temporary() does this for the per-user base before the folder
 * inside it.
 */
#include "platform/desktop/PrivateFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel {

bool PrivateFolder::ensure(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        if (errno != ENOENT || !QDir().mkpath(QFileInfo(path).path()))
            return false;
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info {};
    // lstat does not follow a link at the last name, so a link fails the directory test.
    if (::lstat(native.constData(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    // Mode 0755 leaves 0055 under the mask and is narrowed.
    if ((info.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

QString PrivateFolder::temporary(const QString& name)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::TempLocation)
        + QStringLiteral("/ostrel-%1").arg(::geteuid());
    if (!ensure(base))
        return {};
    const QString path = base + '/' + name;
    return ensure(path) ? path : QString();
}

} // namespace ostrel
