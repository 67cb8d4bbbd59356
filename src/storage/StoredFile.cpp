/*
 * Reads, replaces and copies whole files. Replacing is left to DurableFile, and the two write
 * methods differ only in the access they ask for. Copying works on raw descriptors: the source is
 * opened and checked first, the target is created exclusively, then the bytes are copied, synced
 * and closed, and a failure after creation removes the new file.
 */
#include "storage/StoredFile.h"

#include "platform/desktop/DurableFile.h"
#include "platform/desktop/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel {
namespace {

// Closes the descriptor it holds when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now, so that a failing close can be reported.
    bool close()
    {
        const int fd = fd_;
        // Forgetting the number before closing keeps the destructor from closing it again, when
        // another thread might already have been given the same number.
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool copyContent(int from, int to)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t count = ::read(from, buffer, sizeof buffer);
        if (count == 0)
            return true;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write() may take fewer bytes than offered, so the rest is offered again: of 65536 bytes
        // with 40000 taken, the next call gets the remaining 25536. A result of 0 counts as
        // failure, since retrying it could loop for ever.
        for (ssize_t written = 0; written < count;) {
            const ssize_t result = ::write(to, buffer + written, static_cast<size_t>(count - written));
            if (result < 0 && errno == EINTR)
                continue;
            if (result <= 0)
                return false;
            written += result;
        }
    }
}

} // namespace

std::optional<QByteArray> StoredFile::read(const QString& path)
{
    QFile file;
    if (!openRegularFile(file, path) || file.size() > maximumBytes)
        return std::nullopt;
    try {
        QByteArray bytes = file.readAll();
        // readAll() returns whatever it got before an error, so without this check a partly read
        // file would pass as whole.
        if (file.error() != QFileDevice::NoError)
            return std::nullopt;
        return bytes;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool StoredFile::write(const QString& path, const QByteArray& bytes, QString* error)
{
    return DurableFile::replace(path, bytes, DurableFile::Access::Kept, error);
}

bool StoredFile::writePrivate(const QString& path, const QByteArray& bytes, QString* error)
{
    return DurableFile::replace(path, bytes, DurableFile::Access::OwnerOnly, error);
}

bool StoredFile::copyRegular(const QString& from, const QString& to, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QByteArray target = QFile::encodeName(to);
    FileDescriptor in(openRegularFileForReading(from));
    if (in.get() < 0) {
        const int error = -in.get();
        return fail(error == ELOOP    ? QStringLiteral("it is a symbolic link")
                    : error == EINVAL ? QStringLiteral("it is not a regular file")
                                      : QString::fromLocal8Bit(std::strerror(error)));
    }
    struct stat info {};
    if (::fstat(in.get(), &info) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // O_EXCL makes an existing target fail here, before the unlink below can be reached, so the
    // unlink is for a file this call created. The permission bits come from the source and are
    // further limited by the umask.
    FileDescriptor out(::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, info.st_mode & 0777));
    if (out.get() < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // A full disk may refuse the bytes only as they are written out.
    const bool copied = copyContent(in.get(), out.get()) && ::fsync(out.get()) == 0;
    // Kept now because close() may overwrite errno. In the test below close() stands first, so
    // that it runs after a failed copy too.
    const int copyErrno = errno;
    if (!out.close() || !copied) {
        ::unlink(target.constData());
        return fail(QString::fromLocal8Bit(std::strerror(copied ? errno : copyErrno)));
    }
    return true;
}

std::filesystem::path StoredFile::toFilesystem(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString StoredFile::fromFilesystem(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

} // namespace ostrel
