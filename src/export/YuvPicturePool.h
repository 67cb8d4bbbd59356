#pragma once
// Reusable memory for YUV 4:2:0 pictures of one size in the encoder's layout
// (each plane's rows 64-byte aligned): a picture handed out returns its
// buffer to the pool when the last holder lets go, so a run of frames does
// not allocate per frame. Another size starts a new pool.
//
// Thread: take() from one thread at a time; the pictures may be released on
// any thread. Failure: take() throws std::bad_alloc.

#include "export/YuvPicture.h"

#include <cstddef>
#include <memory>

namespace ostrel {

class YuvPicturePool {
public:
    YuvPicturePool() = default;
    ~YuvPicturePool();
    YuvPicturePool(const YuvPicturePool&) = delete;
    YuvPicturePool& operator=(const YuvPicturePool&) = delete;

    std::shared_ptr<YuvPicture> take(int width, int height);

private:
    AVBufferPool* pool_ = nullptr;
    std::size_t bytes_ = 0;
};

} // namespace ostrel
