/*
 * Holds a picture either as ready RGBA rows or as decoded planes, whose rows rgba() makes on first
 * use. A picture without planes returns the buffer it was built with.
 */
#include "export/VideoImage.h"

#include <new>

namespace ostrel {

VideoImage::VideoImage(AVBufferRef* buffer, int width, int height, int stride)
    : buffer_(buffer), width_(width), height_(height), stride_(stride)
{
}

VideoImage::VideoImage(const AVFrame& planes, int stride, bool fitsEncoder, RgbaMaker makeRgba)
    : width_(planes.width), height_(planes.height), stride_(stride), planes_(av_frame_clone(&planes)),
      fitsEncoder_(fitsEncoder), makeRgba_(std::move(makeRgba))
{
    if (!planes_)
        throw std::bad_alloc();
}

std::shared_ptr<VideoImage> VideoImage::allocate(int width, int height)
{
    const int stride = width * 4;
    AVBufferRef* buffer = av_buffer_allocz(std::size_t(stride) * height);
    if (!buffer)
        throw std::bad_alloc();
    return std::make_shared<VideoImage>(buffer, width, height, stride);
}

VideoImage::~VideoImage()
{
    av_buffer_unref(&buffer_);
    av_frame_free(&planes_);
}

AVBufferRef* VideoImage::rgba() const
{
    // If makeRgba_ throws, call_once leaves the flag unset, so the next reader tries again;
    // threads that ask meanwhile wait for the result.
    if (planes_)
        std::call_once(made_, [this] { buffer_ = makeRgba_(*planes_); });
    return buffer_;
}

} // namespace ostrel
