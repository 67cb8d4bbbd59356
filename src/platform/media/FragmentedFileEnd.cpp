/*
 * Keeps a descriptor of the file beside FFmpeg's output, records the file's size after each good
 * flush, and can later cut the file back to that size.
 */
#include "platform/media/FragmentedFileEnd.h"

#include "platform/media/PrivateOutput.h"

extern "C" {
#include <libavutil/error.h>
}

#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::media {

FragmentedFileEnd::~FragmentedFileEnd()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int FragmentedFileEnd::open(AVIOContext** pb, const char* path)
{
    const int fd = openPrivateFile(path);
    if (fd < 0)
        return AVERROR(-fd);
    const int result = openOutputOnDescriptor(pb, fd);
    if (result < 0) {
        ::close(fd);
        return result;
    }
    fd_ = fd;
    whole_ = 0;
    return result;
}

bool FragmentedFileEnd::markWhole(AVIOContext* pb)
{
    if (!pb)
        return false;
    // Bytes still in the buffer would be missing from the size read below.
    avio_flush(pb);
    if (pb->error < 0)
        return false;
    struct stat file {};
    // When the size can't be read, the earlier mark stays.
    if (fd_ >= 0 && ::fstat(fd_, &file) == 0)
        whole_ = file.st_size;
    return true;
}

void FragmentedFileEnd::cutToWhole()
{
    // Shrinking needs no room, so this works on a full disk too.
    if (fd_ >= 0)
        (void)::ftruncate(fd_, whole_);
}

} // namespace ostrel::media
