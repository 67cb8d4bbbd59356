#pragma once
// Creates the files of a recording so that only this user may read them and
// a link planted at a file's name sends nothing elsewhere. FFmpeg's file
// protocol creates files with the umask's mode (usually 0644) and follows
// links, so the file is made first, mode 0600, refusing a link at its name,
// and FFmpeg then opens that open file through /proc/self/fd, never the
// name again: whatever is put at the name meanwhile gets nothing.

extern "C" {
#include <libavformat/avio.h>
}

#include <QString>

#include <string>

namespace ostrel::media {

// Opens path for writing, mode 0600, emptied: an existing file is emptied
// and its mode narrowed; a link at its name is refused (ELOOP). Returns the
// descriptor, or -errno when the file cannot be made.
int openPrivateFile(const char* path);

// An FFmpeg output (close it with avio_closep) on a file made by
// openPrivateFile. Returns what avio_open returns, or a negative AVERROR
// when the file cannot be made.
int openPrivateOutput(AVIOContext** pb, const char* path);

// avio_open for writing on the file open at fd, reached through
// /proc/self/fd, which names the open file itself and not what its name
// points to now. fd stays the caller's. Returns what avio_open returns.
int openOutputOnDescriptor(AVIOContext** pb, int fd);

// The FFmpeg url of the file open at fd (through /proc/self/fd): valid while
// fd stays open.
std::string descriptorUrl(int fd);

// Puts bytes at path as one whole file, mode 0600, through DurableFile: a
// link at the name is refused (ELOOP), and a failed write leaves what was
// there. Returns the system's description of what failed, empty on
// success.
QString writePrivateFile(const QString& path, const std::string& bytes);

} // namespace ostrel::media
