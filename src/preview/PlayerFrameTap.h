#pragma once
// Takes the newest decoded picture of a player as a texture, once per new
// picture: while the player shows the same frame (paused, or between frames)
// the texture made last is reused, and it stays until a newer frame replaces
// it, so a paused player keeps its picture and a seek shows the new one as
// soon as it is decoded. Before the first frame there is no texture.
//
// The player is not owned and must outlive the tap. Thread: the main thread,
// with the uploader's context current.
#include "platform/media/player/MediaPlayer.h"
#include "preview/VideoFrameTexture.h"

#include <QSize>

namespace ostrel {

class PlayerFrameTap {
public:
    PlayerFrameTap(player::MediaPlayer* player, VideoFrameTexture& uploader) : player_(player), uploader_(uploader) {}

    player::MediaPlayer* player() const { return player_; }
    // The texture of the frame at the player's current time, or the retained one.
    GpuTextureRef texture();
    // Pixel size of the last frame taken (0 × 0 before the first).
    QSize frameSize() const { return frameSize_; }
    const GpuTextureRef& retained() const { return texture_; }
    // The picture the retained texture holds.
    const player::VideoFrame& frame() const { return frame_; }
    // The picture texture() would take now: the player's current one, or
    // the retained one while the player has none.
    player::VideoFrame frameToShow() const;
    // While the player plays forward, hands the uploader the picture a
    // redraw `interval` seconds from now will likely take, to prepare it
    // meanwhile.
    void prepareNext(double interval);

private:
    player::MediaPlayer* player_;
    VideoFrameTexture& uploader_;
    player::VideoFrame frame_;
    GpuTextureRef texture_;
    QSize frameSize_;
};

} // namespace ostrel
