#include "preview/PlayerFrameTap.h"

namespace ostrel {

GpuTextureRef PlayerFrameTap::texture()
{
    if (!player_)
        return texture_;
    const player::VideoFrame frame = player_->currentFrame();
    if (frame.isNull() || (texture_ && frame == frame_))
        return texture_;
    if (GpuTextureRef made = uploader_.upload(frame)) {
        frame_ = frame;
        texture_ = std::move(made);
        frameSize_ = QSize(frame.width(), frame.height());
    }
    return texture_;
}

} // namespace ostrel
