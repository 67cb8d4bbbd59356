/*
 * Makes owner-only files through a descriptor: openPrivateOutput creates the file with
 * openPrivateFile, and openOutputOnDescriptor then has FFmpeg open it again by its /proc/self/fd
 * name.
 */
#include "platform/media/PrivateOutput.h"

#include "platform/desktop/DurableFile.h"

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

int openPrivateFile(const char* path)
{
    // O_NOFOLLOW: a link planted where the recording goes must not send it
    // (or the mode change) elsewhere.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -errno;
    // The mode given to open applies only when it creates the file, so an existing one is narrowed
    // here.
    if (::fchmod(fd, 0600) != 0) {
        // Saved first because close may overwrite errno.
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
    // FFmpeg opens the /proc name as a descriptor of its own, so ours can be closed whether or not
    // that worked.
    const int result = openOutputOnDescriptor(pb, fd);
    ::close(fd);
    return result;
}

int openOutputOnDescriptor(AVIOContext** pb, int fd)
{
    return avio_open(pb, descriptorUrl(fd).c_str(), AVIO_FLAG_WRITE);
}

std::string descriptorUrl(int fd)
{
    return "file:/proc/self/fd/" + std::to_string(fd);
}

QString writePrivateFile(const QString& path, const std::string& bytes)
{
    QString error;
    if (!DurableFile::replace(path, QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                              DurableFile::Access::OwnerOnly, &error))
        return error;
    return {};
}

} // namespace ostrel::media
