#pragma once
// Turns decoded video pictures into the RGBA texture the compositor samples,
// honouring the picture's matrix (BT.709 or BT.601) and range. Two ways that
// give the same pixels (each channel rounded to the nearest level, each pixel
// taking its 2 × 2 block's chroma, as the export's conversion does): Cpu
// converts with vectorised code into a buffer kept from frame to frame and
// uploads RGBA; Gpu uploads the planes as they come from the decoder (Y, U,
// V or Y, UV as one- and two-channel textures) and converts them in a small
// GL pass. WhereItPays takes the GL pass on a hardware GPU and the CPU way on
// a software driver, where the GL pass over a 1080p picture costs more than
// converting and uploading RGBA (bench/preview); there the picture a playing
// preview shows next can be converted ahead on a helper thread (prepare()).
// RGBA pictures are uploaded unchanged.
//
// Thread: the thread that owns the device's context, with it current.
// Failure: upload() yields nothing when the picture is null or GL refuses a
// texture or the program; the caller keeps showing its previous frame.
#include "compose/gpu/GpuDevice.h"
#include "platform/media/player/VideoFrame.h"
#include "preview/RgbaConversionAhead.h"

#include <QImage>
#include <QSize>

#include <memory>
#include <vector>

class QOpenGLShaderProgram;

namespace ostrel {

class VideoFrameTexture {
public:
    enum class Conversion { WhereItPays, Cpu, Gpu };

    explicit VideoFrameTexture(std::shared_ptr<GpuDevice> device,
                               Conversion conversion = Conversion::WhereItPays);
    ~VideoFrameTexture();
    VideoFrameTexture(const VideoFrameTexture&) = delete;
    VideoFrameTexture& operator=(const VideoFrameTexture&) = delete;

    // A texture holding the picture, row 0 at its top. A texture this
    // uploader made before is filled again only once nobody else holds it
    // (the caller dropped the frame it showed), so one still in use is never
    // changed; otherwise a fresh one is made. Reusing spares the driver a
    // picture-sized allocation and clear for every frame.
    GpuTextureRef upload(const player::VideoFrame& frame);
    // A hint that `next` is likely the picture after the one uploaded last:
    // the CPU way converts it meanwhile on a helper thread, and its upload
    // then takes the converted picture.
    void prepare(const player::VideoFrame& next);
    // The way YUV pictures take: Cpu or Gpu (WhereItPays is decided by the
    // device's driver, so the context must be current).
    Conversion conversion();

private:
    // A texture of this size that only this uploader holds, or a new one.
    GpuTextureRef outputTexture(QSize size);
    bool ensureProgram();
    bool uploadPlanes(const player::VideoFrame& frame);
    void uploadPlane(int index, const uint8_t* data, int stride, int bytesPerPixel, QSize size);
    GpuTextureRef convertOnCpu(const player::VideoFrame& frame);
    // An output texture holding an RGBA picture of its size.
    GpuTextureRef filled(const QImage& image);
    GpuTextureRef convert(const player::VideoFrame& frame);

    std::shared_ptr<GpuDevice> device_;
    Conversion conversion_;
    std::unique_ptr<QOpenGLShaderProgram> program_;
    bool programFailed_ = false;
    unsigned planes_[3] = {};
    // Each plane as last allocated, so a picture of the same shape refills them.
    QSize planeSizes_[3];
    int planeBytes_[3] = {};
    QImage converted_; // the CPU way's buffer, reused while the size holds
    RgbaConversionAhead ahead_;
    unsigned framebuffer_ = 0;
    unsigned vertexArray_ = 0;
    // The textures handed out lately: two cover a caller that keeps showing
    // the previous picture while the next one uploads.
    std::vector<GpuTextureRef> outputs_;
};

} // namespace ostrel
