#include "platform/media/ReservedPrivateFile.h"

#include "platform/media/PrivateOutput.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/falloc.h>
#include <unistd.h>

namespace ostrel::media {

namespace {

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

std::unique_ptr<ReservedPrivateFile> ReservedPrivateFile::create(const QString& path, int64_t bytes, QString* error)
{
    const int fd = openPrivateFile(QFile::encodeName(path).constData());
    if (fd < 0) {
        if (error)
            *error = systemText(-fd);
        return nullptr;
    }
    std::unique_ptr<ReservedPrivateFile> file(new ReservedPrivateFile(path, fd));
    file->reserve(bytes);
    return file;
}

ReservedPrivateFile::ReservedPrivateFile(QString path, int fd)
    : path_(std::move(path))
    , fd_(fd)
{
}

ReservedPrivateFile::~ReservedPrivateFile()
{
    close();
}

void ReservedPrivateFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool ReservedPrivateFile::reserve(int64_t bytes)
{
    if (fd_ < 0 || bytes <= reserved_)
        return fd_ >= 0;
    // Blocks past the end: the file reads as empty until it is written.
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes)) != 0)
        return false;
    reserved_ = bytes;
    return true;
}

QString ReservedPrivateFile::write(const std::string& bytes)
{
    if (fd_ < 0)
        return systemText(EBADF);
    size_t written = 0;
    int error = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::pwrite(fd_, bytes.data() + written, bytes.size() - written, off_t(written));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0) {
            error = result < 0 ? errno : EIO;
            break;
        }
        written += size_t(result);
    }
    if (!error && ::ftruncate(fd_, off_t(bytes.size())) != 0)
        error = errno;
    // The room kept and not used goes back to the disk.
    if (!error && reserved_ > int64_t(bytes.size()))
        ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(bytes.size()),
                    off_t(reserved_ - int64_t(bytes.size())));
    if (::close(fd_) != 0 && !error && errno != EINTR)
        error = errno;
    fd_ = -1;
    if (!error)
        return {};
    QFile::remove(path_);
    return systemText(error);
}

void ReservedPrivateFile::remove()
{
    close();
    QFile::remove(path_);
}

} // namespace ostrel::media
