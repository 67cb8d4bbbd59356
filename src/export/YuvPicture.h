#pragma once
// One composed picture as the H.264 encoder takes it: 8-bit YUV 4:2:0
// planes (BT.709, limited range, chroma centred in each 2 × 2 block) in a
// reference-counted FFmpeg buffer, so that the encoder can hold the picture
// without a copy. Shared read-only between the threads of an export once made.

extern "C" {
#include <libavutil/buffer.h>
}

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ostrel {

class YuvPicture {
public:
    struct Planes {
        std::size_t offset[3] = {}; // Y, Cb, Cr from the buffer's start
        int stride[3] = {};
    };
    // Takes over one reference of buffer.
    YuvPicture(AVBufferRef* buffer, int width, int height, const Planes& planes);
    ~YuvPicture();
    YuvPicture(const YuvPicture&) = delete;
    YuvPicture& operator=(const YuvPicture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    AVBufferRef* buffer() const { return buffer_; }
    std::uint8_t* plane(int index) const { return buffer_->data + planes_.offset[index]; }
    int stride(int index) const { return planes_.stride[index]; }

private:
    AVBufferRef* buffer_;
    int width_;
    int height_;
    Planes planes_;
};

using YuvPictureRef = std::shared_ptr<const YuvPicture>;

} // namespace ostrel
