/*
 * Opens the path first and tests the descriptor afterwards, so the file checked is the file read
 * even if the name is replaced in between.
 */
#include "platform/desktop/RegularFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel {

int openRegularFileForReading(const QString& path)
{
    // O_NONBLOCK lets a FIFO open at once, to be refused below.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -errno;
    struct stat info {};
    // errno is saved here because close() may change it.
    const int error = ::fstat(fd, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EINVAL;
    if (error != 0) {
        ::close(fd);
        return -error;
    }
    return fd;
}

bool openRegularFile(QFile& file, const QString& path)
{
    const int fd = openRegularFileForReading(path);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace ostrel
