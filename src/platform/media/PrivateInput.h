#pragma once
// FFmpeg reading one of the app's own files back (a recording's movie or
// companion) without following what may have been put at its name: the file
// is opened by openRegularFileForReading (no link, nothing but a regular
// file, no wait) and FFmpeg reads that open file through /proc/self/fd. The
// descriptor stays open as long as the input, since FFmpeg's url names it.
//
// Not thread-safe: one thread at a time.

#include "platform/media/FfmpegHandles.h"

#include <QString>

#include <memory>

namespace ostrel::media {

class PrivateInput {
public:
    // nullptr when the file cannot be opened or FFmpeg cannot read it; *code
    // (when given) then holds FFmpeg's negative code (a refused link reads
    // as AVERROR(ELOOP), anything but a regular file as AVERROR(EINVAL)).
    static std::unique_ptr<PrivateInput> open(const QString& path, int* code = nullptr);
    ~PrivateInput();
    PrivateInput(const PrivateInput&) = delete;
    PrivateInput& operator=(const PrivateInput&) = delete;

    AVFormatContext* format() const { return format_.get(); }

private:
    explicit PrivateInput(int fd) : fd_(fd) {}

    int fd_;
    InputContextPtr format_; // closed before fd_
};

} // namespace ostrel::media
