#include "platform/media/ReservedPrivateFile.h"

#include "platform/media/PrivateOutput.h"
#include "platform/desktop/DurableFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace ostrel::media {

namespace {

constexpr int64_t kSmallestRoomBytes = 64 << 10;

} // namespace

std::unique_ptr<ReservedPrivateFile> ReservedPrivateFile::create(const QString& path, int64_t bytes)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    std::unique_ptr<ReservedPrivateFile> file(new ReservedPrivateFile(path, fd));
    if (fd < 0)
        return file;  // written as any file is
    ::fchmod(fd, 0600);
    // A disk short of room keeps most of it for the recording itself.
    struct statvfs disk {};
    if (::fstatvfs(fd, &disk) == 0) {
        const int64_t free = int64_t(disk.f_bavail) * int64_t(disk.f_frsize);
        bytes = std::min(bytes, std::max(kSmallestRoomBytes, free / 8));
    }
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
    if (fd_ < 0)
        return false;
    // Blocks past the end: the file stays empty until it is written. A disk
    // without that much room keeps what it has, down to a short
    // recording's worth.
    for (int64_t room = bytes; room > reserved_ && room >= kSmallestRoomBytes; room /= 2) {
        if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, off_t(room)) == 0) {
            reserved_ = room;
            return room == bytes;
        }
        if (errno != ENOSPC)
            return false;
    }
    return bytes <= reserved_;
}

QString ReservedPrivateFile::write(const std::string& bytes)
{
    if (fd_ < 0)
        return writePrivateFile(path_, bytes);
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
    if (!error) {
        // Named only now, whole; linkat never replaces what is at the name
        // and never follows a link there.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
        const QByteArray name = QFile::encodeName(path_);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) != 0) {
            const int linkError = errno;
            close();
            // Something is at the name already: it is written as any file
            // is, which empties a file of ours and refuses a link.
            if (linkError == EEXIST)
                return writePrivateFile(path_, bytes);
            return systemErrorText(linkError);
        }
    }
    close();
    return error ? systemErrorText(error) : QString();
}

} // namespace ostrel::media
