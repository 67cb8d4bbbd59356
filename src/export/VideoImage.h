#pragma once
// One picture on the CPU: 8-bit RGBA rows from the top, in a reference-counted
// FFmpeg buffer (often from a pool), shared read-only between the threads of
// an export once made.
//
// A decoded picture may instead be kept as the decoder's planes: its RGBA
// rows are then made the first time anything reads them (once, on whichever
// thread asks first), so a picture that goes to the encoder as it was decoded
// is never converted at all.

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
}

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace ostrel {

class VideoImage {
public:
    // Takes over one reference of buffer.
    VideoImage(AVBufferRef* buffer, int width, int height, int stride);
    // Makes the RGBA rows (stride bytes each) of a decoded picture; throws on failure.
    using RgbaMaker = std::function<AVBufferRef*(const AVFrame& planes)>;
    // Keeps a reference to the decoded planes; fitsEncoder: they are YUV
    // 4:2:0 in BT.709 at limited range, as the encoder takes them.
    VideoImage(const AVFrame& planes, int stride, bool fitsEncoder, RgbaMaker makeRgba);
    // A fresh image with its own buffer (throws std::bad_alloc).
    static std::shared_ptr<VideoImage> allocate(int width, int height);
    ~VideoImage();
    VideoImage(const VideoImage&) = delete;
    VideoImage& operator=(const VideoImage&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return stride_; }
    std::uint8_t* data() const { return rgba()->data; }
    AVBufferRef* buffer() const { return rgba(); }
    std::uint8_t* row(int y) const { return data() + std::ptrdiff_t(y) * stride_; }

    // The decoded planes the picture was kept as; null for an RGBA picture.
    const AVFrame* planes() const { return planes_; }
    bool planesFitEncoder() const { return planes_ && fitsEncoder_; }

private:
    AVBufferRef* rgba() const;

    mutable AVBufferRef* buffer_ = nullptr; // made once from planes_ when those are kept
    int width_;
    int height_;
    int stride_;
    AVFrame* planes_ = nullptr;
    bool fitsEncoder_ = false;
    RgbaMaker makeRgba_;
    mutable std::once_flag made_;
};

using VideoImageRef = std::shared_ptr<const VideoImage>;

} // namespace ostrel
