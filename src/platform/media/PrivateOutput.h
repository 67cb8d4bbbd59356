#pragma once
// Opens a file for FFmpeg to write that only this user may read: recordings
// and their companions are private. FFmpeg's file protocol creates files with
// the umask's mode (usually 0644), so the file is made first, mode 0600, and
// then handed to avio_open, which keeps the mode of a file that exists.

extern "C" {
#include <libavformat/avio.h>
}

namespace ostrel::media {

// avio_open(pb, path, AVIO_FLAG_WRITE) on a file of mode 0600 (an existing
// file is emptied and its mode narrowed). Returns what avio_open returns, or
// a negative AVERROR when the file cannot be made.
int openPrivateOutput(AVIOContext** pb, const char* path);

} // namespace ostrel::media
