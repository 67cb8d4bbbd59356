#include "export/VideoImage.h"

#include <new>

namespace ostrel {

VideoImage::VideoImage(AVBufferRef* buffer, int width, int height, int stride)
    : buffer_(buffer), width_(width), height_(height), stride_(stride)
{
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
}

} // namespace ostrel
