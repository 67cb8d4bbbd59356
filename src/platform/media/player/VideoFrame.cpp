#include "platform/media/player/VideoFrame.h"

#include "platform/media/FfmpegHandles.h"
#include "platform/media/YuvToRgbaConverter.h"

#include <cstring>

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
    if (frame_->colorspace == AVCOL_SPC_UNSPECIFIED)
        return frame_->height >= 720;
    return frame_->colorspace == AVCOL_SPC_BT709;
}

bool VideoFrame::isFullRange() const
{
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
    switch (layout()) {
    case PixelLayout::rgba:
        for (int row = 0; row < height(); ++row)
            std::memcpy(rgba + row * stride, frame_->data[0] + row * frame_->linesize[0], std::size_t(width()) * 4);
        return true;
    case PixelLayout::yuv420p: {
        // Vectorised, and some five times faster than swscale's exact path.
        const media::YuvToRgbaConverter converter({width(), height(),
                                                   isBt709() ? media::YuvToRgbaConverter::Matrix::Bt709
                                                             : media::YuvToRgbaConverter::Matrix::Bt601,
                                                   isFullRange()});
        media::YuvToRgbaConverter::Planes planes;
        for (int plane = 0; plane < 3; ++plane) {
            planes.data[plane] = frame_->data[plane];
            planes.stride[plane] = frame_->linesize[plane];
        }
        converter.convert(planes, rgba, stride);
        return true;
    }
    case PixelLayout::nv12:
        break;
    }
    // Exact rounding, chroma per pixel: swscale's default path comes out up
    // to two levels darker.
    media::ScalerPtr scaler(sws_getContext(width(), height(), AVPixelFormat(frame_->format), width(), height(),
                                           AV_PIX_FMT_RGBA, SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                           nullptr, nullptr, nullptr));
    if (!scaler)
        return false;
    const int* coefficients = sws_getCoefficients(isBt709() ? SWS_CS_ITU709 : SWS_CS_ITU601);
    sws_setColorspaceDetails(scaler.get(), coefficients, isFullRange() ? 1 : 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    uint8_t* target[4] = {rgba, nullptr, nullptr, nullptr};
    const int targetStride[4] = {int(stride), 0, 0, 0};
    sws_scale(scaler.get(), frame_->data, frame_->linesize, 0, height(), target, targetStride);
    return true;
}

}  // namespace ostrel::player
