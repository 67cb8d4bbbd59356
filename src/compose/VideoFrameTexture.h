#pragma once
// Turns decoded video pictures into the RGBA texture the compositor samples.
// The planes are uploaded as they come from the decoder (Y, U, V or Y, UV as
// single- and two-channel textures) and converted to RGB by a small GL pass
// (BT.709 or BT.601, video or full range), which on a software renderer is
// cheaper than converting on the CPU and uploading four bytes a pixel. RGBA
// pictures are uploaded unchanged.
//
// Thread: the thread that owns the device's context, with it current.
// Failure: upload() yields nothing when the picture is null or GL refuses a
// texture or the program; the caller keeps showing its previous frame.
#include "compose/GpuDevice.h"
#include "platform/media/player/VideoFrame.h"

#include <QSize>

#include <memory>

class QOpenGLShaderProgram;

namespace ostrel {

class VideoFrameTexture {
public:
    explicit VideoFrameTexture(std::shared_ptr<GpuDevice> device);
    ~VideoFrameTexture();
    VideoFrameTexture(const VideoFrameTexture&) = delete;
    VideoFrameTexture& operator=(const VideoFrameTexture&) = delete;

    // A new texture holding the picture, row 0 at its top. Every call makes a
    // fresh texture, so one still in use by a queued frame is never changed.
    GpuTextureRef upload(const player::VideoFrame& frame);

private:
    bool ensureProgram();
    bool uploadPlanes(const player::VideoFrame& frame);
    GpuTextureRef convert(const player::VideoFrame& frame);

    std::shared_ptr<GpuDevice> device_;
    std::unique_ptr<QOpenGLShaderProgram> program_;
    bool programFailed_ = false;
    unsigned planes_[3] = {};
    unsigned framebuffer_ = 0;
    unsigned vertexArray_ = 0;
};

} // namespace ostrel
