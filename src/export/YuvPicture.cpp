/*
 * Owns one buffer reference from construction until the picture is destroyed, then releases it.
 */
#include "export/YuvPicture.h"

namespace ostrel {

YuvPicture::YuvPicture(AVBufferRef* buffer, int width, int height, const Planes& planes)
    : buffer_(buffer), width_(width), height_(height), planes_(planes)
{
}

YuvPicture::~YuvPicture()
{
    av_buffer_unref(&buffer_);
}

} // namespace ostrel
