#pragma once
// One picture on the CPU: 8-bit RGBA rows from the top, in a reference-counted
// FFmpeg buffer (often from a pool), shared read-only between the threads of
// an export once made.

extern "C" {
#include <libavutil/buffer.h>
}

#include <cstdint>
#include <memory>

namespace ostrel {

class VideoImage {
public:
    // Takes over one reference of buffer.
    VideoImage(AVBufferRef* buffer, int width, int height, int stride);
    // A fresh image with its own buffer (throws std::bad_alloc).
    static std::shared_ptr<VideoImage> allocate(int width, int height);
    ~VideoImage();
    VideoImage(const VideoImage&) = delete;
    VideoImage& operator=(const VideoImage&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return stride_; }
    std::uint8_t* data() const { return buffer_->data; }
    AVBufferRef* buffer() const { return buffer_; }
    std::uint8_t* row(int y) const { return buffer_->data + std::ptrdiff_t(y) * stride_; }

private:
    AVBufferRef* buffer_;
    int width_;
    int height_;
    int stride_;
};

using VideoImageRef = std::shared_ptr<const VideoImage>;

} // namespace ostrel
