/*
 * Makes files in a test's own folder and reads back their bytes and permission bits.
 */
#include "common/TempDir.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ostrel::test {

TempDir::TempDir() = default;

QString TempDir::write(const QString& name, const QByteArray& bytes) const
{
    const QString path = file(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    if (out.open(QIODevice::WriteOnly))
        out.write(bytes);
    return path;
}

QByteArray readAll(const QString& path)
{
    QFile in(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

unsigned fileModeOf(const QString& path)
{
    // Zeroed first, so a failed lstat gives mode 0.
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

} // namespace ostrel::test
