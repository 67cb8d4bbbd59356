/*
 * Lays out the three planes in a single pooled buffer and wraps it as a picture.
 */
#include "export/YuvPicturePool.h"

#include <new>

extern "C" {
#include <libavutil/macros.h>
}

namespace ostrel {

YuvPicturePool::~YuvPicturePool()
{
    // Buffers still held elsewhere keep the pool alive until they are released.
    av_buffer_pool_uninit(&pool_);
}

std::shared_ptr<YuvPicture> YuvPicturePool::take(int width, int height)
{
    YuvPicture::Planes layout;
    // A 1000 × 600 picture gets strides 1024 and 512, offsets 614400 and 768000, and 921600 bytes
    // in all.
    layout.stride[0] = FFALIGN(width, 64);
    layout.stride[1] = layout.stride[2] = FFALIGN(width / 2, 64);
    layout.offset[1] = std::size_t(layout.stride[0]) * height;
    layout.offset[2] = layout.offset[1] + std::size_t(layout.stride[1]) * (height / 2);
    const std::size_t bytes = layout.offset[2] + std::size_t(layout.stride[2]) * (height / 2);
    // Sizes with equal byte totals can share a pool, because the layout is worked out anew on each
    // call.
    if (!pool_ || bytes_ != bytes) {
        av_buffer_pool_uninit(&pool_);
        bytes_ = bytes;
        pool_ = av_buffer_pool_init(bytes, nullptr);
    }
    AVBufferRef* buffer = pool_ ? av_buffer_pool_get(pool_) : nullptr;
    if (!buffer)
        throw std::bad_alloc();
    return std::make_shared<YuvPicture>(buffer, width, height, layout);
}

} // namespace ostrel
