#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>

struct AVFrame;

namespace ostrel::player {

// Memory layout of a decoded picture as the preview uploads it.
enum class PixelLayout {
    yuv420p,  // three planes: Y, then U and V at half width and height
    nv12,     // two planes: Y, then interleaved UV at half width and height
    rgba,     // one plane, 8-bit R, G, B, A
};

// One decoded video picture, shared without copying: copies of a VideoFrame
// refer to the same pixels, which live until the last copy is gone. The
// pixels are never written after decoding, so copies may be read from any
// thread.
class VideoFrame {
public:
    VideoFrame() = default;
    // Takes over `frame` (a decoded picture in one of the layouts above).
    VideoFrame(std::shared_ptr<const AVFrame> frame, double seconds, double durationSeconds);

    bool isNull() const { return !frame_; }
    double seconds() const { return seconds_; }
    double durationSeconds() const { return durationSeconds_; }
    bool covers(double seconds) const
    {
        return seconds >= seconds_ - 1e-6 && seconds < seconds_ + durationSeconds_ - 1e-6;
    }

    int width() const;
    int height() const;
    PixelLayout layout() const;
    int planeCount() const;
    const uint8_t* plane(int index) const;
    int stride(int index) const;
    // BT.709 matrix (HD video); otherwise BT.601.
    bool isBt709() const;
    // Full-range (0–255) luma; otherwise video range (16–235).
    bool isFullRange() const;

    // The picture converted to RGBA, alpha opaque, each channel the
    // matrix's value rounded to the nearest level (4:2:0 planes: each pixel
    // takes its 2 × 2 block's chroma). A null image for a null frame.
    QImage toImage() const;
    // The same into `rgba`, width × height pixels with rows `stride` bytes
    // apart, so a caller can reuse one buffer frame after frame. False for
    // a null frame or when the conversion cannot be set up.
    bool convertToRgba(uint8_t* rgba, std::ptrdiff_t stride) const;

    // The same picture, one frame — identity, not pixels, is compared.
    bool operator==(const VideoFrame& other) const
    {
        return frame_ == other.frame_ && seconds_ == other.seconds_;
    }

private:
    std::shared_ptr<const AVFrame> frame_;
    double seconds_ = 0;
    double durationSeconds_ = 0;
};

}  // namespace ostrel::player
