#include "platform/media/PrivateOutput.h"

extern "C" {
#include <libavutil/error.h>
}

#include <QFile>

#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::media {

namespace {

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

int openPrivateFile(const char* path)
{
    // O_NOFOLLOW: a link planted where the recording goes must not send it
    // (or the mode change) elsewhere.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -errno;
    if (::fchmod(fd, 0600) != 0) {
        const int error = errno;
        ::close(fd);
        return -error;
    }
    return fd;
}

int openPrivateOutput(AVIOContext** pb, const char* path)
{
    const int fd = openPrivateFile(path);
    if (fd < 0)
        return AVERROR(-fd);
    const int result = openOutputOnDescriptor(pb, fd);
    ::close(fd);
    return result;
}

int openOutputOnDescriptor(AVIOContext** pb, int fd)
{
    const std::string opened = "file:/proc/self/fd/" + std::to_string(fd);
    return avio_open(pb, opened.c_str(), AVIO_FLAG_WRITE);
}

QString writePrivateFile(const QString& path, const std::string& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = openPrivateFile(name.constData());
    if (fd < 0)
        return systemText(-fd);
    size_t written = 0;
    int error = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0) {
            error = result < 0 ? errno : EIO;
            break;
        }
        written += size_t(result);
    }
    if (::close(fd) != 0 && !error && errno != EINTR)
        error = errno;
    if (!error)
        return {};
    ::unlink(name.constData());
    return systemText(error);
}

} // namespace ostrel::media
