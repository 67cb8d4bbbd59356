/*
 * Gives read access to a shared decoded picture and converts it to RGBA in memory. The pixel
 * format decides the layout, and the layout decides how many planes may be read and which way
 * convertToRgba() takes: RGBA rows are copied, NV12 chroma is first split in two, and planar
 * chroma is handed over as it is. toImage() allocates an image and fills it through the same
 * conversion. Without a frame, sizes and strides are 0 and planes are null.
 */
#include "platform/media/player/VideoFrame.h"

#include "platform/media/FfmpegHandles.h"
#include "platform/media/YuvToRgbaConverter.h"

#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace ostrel::player {

VideoFrame::VideoFrame(std::shared_ptr<const AVFrame> frame, double seconds, double durationSeconds)
    : frame_(std::move(frame)), seconds_(seconds), durationSeconds_(durationSeconds)
{
}

int VideoFrame::width() const { return frame_ ? frame_->width : 0; }
int VideoFrame::height() const { return frame_ ? frame_->height : 0; }

PixelLayout VideoFrame::layout() const
{
    // The default also takes in YUVJ420P, whose planes lie as in YUV420P and whose range
    // isFullRange() tells, and the null frame. VideoWorker converts other formats to YUV420P
    // before it builds a VideoFrame.
    switch (frame_ ? frame_->format : AV_PIX_FMT_NONE) {
    case AV_PIX_FMT_NV12:
        return PixelLayout::nv12;
    case AV_PIX_FMT_RGBA:
        return PixelLayout::rgba;
    default:
        return PixelLayout::yuv420p;
    }
}

int VideoFrame::planeCount() const
{
    switch (layout()) {
    case PixelLayout::yuv420p:
        return 3;
    case PixelLayout::nv12:
        return 2;
    case PixelLayout::rgba:
        return 1;
    }
    return 0;
}

const uint8_t* VideoFrame::plane(int index) const
{
    // The null test is needed besides the range test, because a null frame has the yuv420p layout
    // and so counts three planes.
    return frame_ && index >= 0 && index < planeCount() ? frame_->data[index] : nullptr;
}

int VideoFrame::stride(int index) const
{
    return frame_ && index >= 0 && index < planeCount() ? frame_->linesize[index] : 0;
}

bool VideoFrame::isBt709() const
{
    if (!frame_)
        return false;
    // An untagged picture is judged by its height: 1280 × 720 takes BT.709, 720 × 576 takes
    // BT.601.
    if (frame_->colorspace == AVCOL_SPC_UNSPECIFIED)
        return frame_->height >= 720;
    return frame_->colorspace == AVCOL_SPC_BT709;
}

bool VideoFrame::isFullRange() const
{
    // YUVJ420P means full range by its format alone, even where color_range is left unspecified.
    return frame_ && (frame_->color_range == AVCOL_RANGE_JPEG
                      || frame_->format == AV_PIX_FMT_YUVJ420P);
}

QImage VideoFrame::toImage() const
{
    if (!frame_)
        return {};
    QImage image(width(), height(), QImage::Format_RGBA8888);
    if (image.isNull() || !convertToRgba(image.bits(), image.bytesPerLine()))
        return {};
    return image;
}

bool VideoFrame::convertToRgba(uint8_t* rgba, std::ptrdiff_t stride) const
{
    if (!frame_ || !rgba)
        return false;
    if (layout() == PixelLayout::rgba) {
        // Rows are copied one by one because source and target may pad them differently; only
        // width × 4 bytes of each are pixels.
        for (int row = 0; row < height(); ++row)
            std::memcpy(rgba + row * stride, frame_->data[0] + row * frame_->linesize[0], std::size_t(width()) * 4);
        return true;
    }
    // Vectorised, and several times faster than swscale's exactly rounded path.
    const media::YuvToRgbaConverter converter({width(), height(),
                                               isBt709() ? media::YuvToRgbaConverter::Matrix::Bt709
                                                         : media::YuvToRgbaConverter::Matrix::Bt601,
                                               isFullRange()});
    media::YuvToRgbaConverter::Planes planes;
    planes.data[0] = frame_->data[0];
    planes.stride[0] = frame_->linesize[0];
    // Declared outside the branch because planes points into it until convert() has run.
    std::vector<uint8_t> chroma;
    if (layout() == PixelLayout::nv12) {
        // The converter reads Cb and Cr apart: a quarter-size copy of each.
        const int chromaWidth = (width() + 1) / 2;
        // Rounded up so that an odd last row or column keeps its chroma: 1921 × 1081 has 961 × 541
        // chroma samples.
        const int chromaHeight = (height() + 1) / 2;
        const std::size_t planeBytes = std::size_t(chromaWidth) * chromaHeight;
        chroma.resize(planeBytes * 2);
        for (int row = 0; row < chromaHeight; ++row) {
            const uint8_t* pairs = frame_->data[1] + row * frame_->linesize[1];
            uint8_t* cb = chroma.data() + std::size_t(row) * chromaWidth;
            // One buffer holds both planes, all of Cb and then all of Cr: at 1920 × 1080 Cr starts
            // at byte 518400.
            uint8_t* cr = cb + planeBytes;
            for (int x = 0; x < chromaWidth; ++x) {
                cb[x] = pairs[2 * x];
                cr[x] = pairs[2 * x + 1];
            }
        }
        for (int plane = 1; plane < 3; ++plane) {
            // The copies are packed without padding, so their stride is the chroma width and not
            // the frame's linesize.
            planes.data[plane] = chroma.data() + (plane - 1) * planeBytes;
            planes.stride[plane] = chromaWidth;
        }
    } else {
        for (int plane = 1; plane < 3; ++plane) {
            planes.data[plane] = frame_->data[plane];
            planes.stride[plane] = frame_->linesize[plane];
        }
    }
    converter.convert(planes, rgba, stride);
    return true;
}

}  // namespace ostrel::player
