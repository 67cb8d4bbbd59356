#pragma once
// Keeps a fragmented file that FFmpeg writes ending on a whole fragment.
// A disk that fills up part way through a write takes the first bytes of a
// fragment and refuses the rest; a reader that meets a fragment header cut
// short refuses the whole file, and every fragment before it is lost with
// it. Cutting the file back to where its last whole fragment ended keeps
// all of them playable.
//
// Not thread-safe: the writer's thread.

extern "C" {
#include <libavformat/avio.h>
}

#include <sys/types.h>

namespace ostrel::media {

class FragmentedFileEnd {
public:
    FragmentedFileEnd() = default;
    ~FragmentedFileEnd();
    FragmentedFileEnd(const FragmentedFileEnd&) = delete;
    FragmentedFileEnd& operator=(const FragmentedFileEnd&) = delete;

    // Opens pb on a new private file at path, as openPrivateOutput does,
    // keeping hold of the file to cut it later. Returns what that returns.
    int open(AVIOContext** pb, const char* path);
    // Flushes pb; when everything so far reached the file, its end is a
    // whole fragment's end (or the header's). False after a failed write.
    bool markWhole(AVIOContext* pb);
    // After a failed write: the file goes back to its last whole end.
    void cutToWhole();

private:
    int fd_ = -1;
    off_t whole_ = 0;
};

} // namespace ostrel::media
