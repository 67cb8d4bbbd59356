#include "platform/desktop/DurableFile.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel {
namespace {

bool writeAll(int fd, const char* data, qsizetype size, int* error)
{
    for (qsizetype written = 0; written < size;) {
        const ssize_t result = ::write(fd, data + written, static_cast<size_t>(size - written));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0) {
            // A write of nothing is a full disk that did not say so.
            *error = result < 0 ? errno : ENOSPC;
            return false;
        }
        written += result;
    }
    return true;
}

int syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // Some file systems cannot sync a folder; the rename has happened by
    // then, so only a real I/O error counts.
    const int error = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
    ::close(fd);
    return error;
}

} // namespace

bool DurableFile::replace(const QString& path, QByteArrayView bytes, Access access, QString* error)
{
    const auto fail = [error](int code) {
        if (error)
            *error = systemErrorText(code);
        return false;
    };
    const QFileInfo target(path);
    const QByteArray targetName = QFile::encodeName(path);
    const QByteArray folderName = QFile::encodeName(target.absolutePath());
    // Hidden, and short whatever the target's name is.
    const QByteArray temporaryName = QFile::encodeName(target.absolutePath() + QStringLiteral("/.")
                                                       + QUuid::createUuid().toString(QUuid::WithoutBraces)
                                                       + QStringLiteral(".tmp"));

    struct stat existing {};
    const bool exists = ::lstat(targetName.constData(), &existing) == 0;
    // A link planted at the name could send the bytes (or the mode) anywhere.
    if (exists && S_ISLNK(existing.st_mode))
        return fail(ELOOP);
    mode_t mode = 0600;
    if (access == Access::Kept)
        mode = exists && S_ISREG(existing.st_mode) ? existing.st_mode & 07777 : 0666; // 0666: narrowed by the umask
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return fail(errno);
    int code = 0;
    if (access == Access::Kept && mode != 0666 && ::fchmod(fd, mode) != 0)
        code = errno;
    if (!code)
        writeAll(fd, bytes.data(), bytes.size(), &code);
    // The disk may take the bytes into its cache and refuse them only when
    // they are written out: fsync is where that shows.
    if (!code && ::fsync(fd) != 0)
        code = errno;
    if (!code) {
        struct stat written {};
        if (::fstat(fd, &written) != 0)
            code = errno;
        else if (written.st_size != bytes.size())
            code = EIO;
    }
    if (::close(fd) != 0 && !code && errno != EINTR)
        code = errno;
    if (!code && ::rename(temporaryName.constData(), targetName.constData()) != 0)
        code = errno;
    if (code) {
        ::unlink(temporaryName.constData());
        return fail(code);
    }
    if (const int synced = syncFolder(folderName))
        return fail(synced);
    return true;
}

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace ostrel
