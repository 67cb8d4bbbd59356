#include "preview/PlayerFrameTap.h"

#include <algorithm>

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

player::VideoFrame PlayerFrameTap::frameToShow() const
{
    if (!player_)
        return frame_;
    player::VideoFrame frame = player_->currentFrame();
    return frame.isNull() ? frame_ : frame;
}

void PlayerFrameTap::prepareNext(double interval)
{
    const float rate = player_ ? player_->rate() : 0;
    if (rate <= 0 || frame_.isNull())
        return;
    // The picture at the next redraw's time, or, for a movie slower than
    // the redraws, the one after the picture taken last.
    const double next = std::max(player_->currentTimeSeconds() + rate * interval,
                                 frame_.seconds() + frame_.durationSeconds());
    const player::VideoFrame following = player_->frameAt(next);
    if (!following.isNull() && !(following == frame_))
        uploader_.prepare(following);
}

} // namespace ostrel
