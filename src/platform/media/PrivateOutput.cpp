#include "platform/media/PrivateOutput.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::media {

int openPrivateOutput(AVIOContext** pb, const char* path)
{
    // O_NOFOLLOW: a link planted where the recording goes must not send it
    // (or the mode change) elsewhere.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return AVERROR(errno);
    const bool narrowed = ::fchmod(fd, 0600) == 0;
    const int error = errno;
    ::close(fd);
    if (!narrowed)
        return AVERROR(error);
    return avio_open(pb, path, AVIO_FLAG_WRITE);
}

} // namespace ostrel::media
