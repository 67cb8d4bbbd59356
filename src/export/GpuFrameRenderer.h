#pragma once
// The export's composing stage on the GPU: uploads the recording's picture,
// draws the frame's scene with the run's GlCompositor into an offscreen
// framebuffer of the canvas size (as one scene, or as the mean of eight
// scenes over the last half frame interval when motion-blurred), and reads
// the picture back. When the writer takes YUV 4:2:0 planes, the GPU converts
// the picture first and 1.5 bytes a pixel come back instead of 4 — on a
// hardware GPU. On a software renderer (llvmpipe) that pass costs several
// times what the CPU's SIMD conversion (`Yuv420Converter`) does on the same
// processors, so the RGBA picture comes back unless the caller asks for the
// GPU's conversion.
// Where a frame's scene shows the recording's picture untouched over the
// whole canvas (sceneLeavesVideoUntouched) and the writer takes YUV 4:2:0 of
// the recording's size, the decoded planes go to the encoder as they are,
// and only the overlays are drawn (into a small half-float patch each,
// motion-blurred as the scene would be) and laid over a copy of the planes
// (YuvOverlayBlender): no RGBA conversion, upload, full-frame pass or
// read-back. A styled card that holds still for more than a frame is drawn
// the same way over the decoded planes (StaticCardPicture). Every other frame
// takes the full way; the choice is per frame.
// The read-back goes into a pixel-buffer object and is collected one frame
// later, so that the GPU finishes frame n while frame n+1 is being set up;
// pictures come out in order, flush() gives the last one.
//
// Thread: made, used and destroyed on the rendering thread that owns the
// device's context. Failure: create() yields nothing without a compositor or
// framebuffer (the pipeline reports openGlUnavailable); render() throws
// ExportFailure(pixelBufferFailed) when the upload or the read-back's buffer
// fails and gpuFailed with GL's error code when the GPU reports one.

#include "export/ExportFrameRenderer.h"
#include "export/ExportSceneBuilder.h"

#include "compose/compositor/Yuv420Packer.h"
#include "compose/gpu/GpuDevice.h"
#include "compose/gpu/GpuFramebuffer.h"
#include "compose/gpu/GpuRenderTexture.h"
#include "export/StaticCardPicture.h"
#include "export/YuvOverlayBlender.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

extern "C" {
#include <libavutil/buffer.h>
}

namespace ostrel {

class GpuFrameRenderer : public ExportFrameRenderer {
public:
    using SceneBuilderFactory = std::function<std::unique_ptr<ExportSceneBuilder>(GlCompositor&)>;

    // RGBA pictures of the canvas size.
    static std::unique_ptr<GpuFrameRenderer> create(std::shared_ptr<GpuDevice> device, QSize canvas, int fps,
                                                    const SceneBuilderFactory& makeScenes);
    enum class PlaneConversion {
        WhereItPays, // on the GPU when it is hardware, else RGBA for the encoder to convert
        OnGpu,       // on the GPU whenever it can
    };
    enum class DecodedPlanes {
        PassedWhereUntouched, // straight to the encoder where the scene leaves the picture as it is
        AlwaysComposed,       // every frame composed on the GPU (for comparing the two ways)
    };
    // YUV planes of size.yuv420 when that is set and the GPU converts (RGBA otherwise).
    static std::unique_ptr<GpuFrameRenderer> create(std::shared_ptr<GpuDevice> device, const ExportRenderSize& size,
                                                    int fps, const SceneBuilderFactory& makeScenes,
                                                    PlaneConversion conversion = PlaneConversion::WhereItPays,
                                                    DecodedPlanes decoded = DecodedPlanes::PassedWhereUntouched);
    ~GpuFrameRenderer() override;

    std::optional<RenderedFrame> render(const OutputFrame& frame) override;
    std::optional<RenderedFrame> flush() override;
    bool takesPlanes() const override { return passesPlanes_; }
    int scenesAt(double absTime) const override;

    bool makesYuv() const { return packer_ != nullptr; }
    long long passedFrames() const override { return passedFrames_; }
    // Of those, the frames drawn as a still card.
    long long cardFrames() const { return cardFrames_; }

    static constexpr int kBlurSamples = 8;
    // Frames whose read-back is still pending when render() returns.
    static constexpr std::size_t kFramesInFlight = 1;

private:
    struct Pending {
        unsigned buffer = 0; // the pixel-buffer object the picture goes into
        double pts = 0;
        YuvPictureRef passed; // the finished picture of a frame that passed its planes
    };

    GpuFrameRenderer() = default;
    // Whether the frame's planes can go to the encoder with these scenes' overlays laid over.
    bool canPassPlanes(const OutputFrame& frame, const std::vector<GlCompositor::Sample>& scenes) const;
    YuvPictureRef passPlanes(const VideoImage& image, const std::vector<GlCompositor::Sample>& scenes);
    // The frame drawn over the decoded planes as a still card, or nothing.
    YuvPictureRef cardPlanes(const OutputFrame& frame, const std::vector<GlCompositor::Sample>& scenes);
    void layOverlays(YuvPicture& picture, const std::vector<GlCompositor::Sample>& scenes);
    void compose(const OutputFrame& frame, const std::vector<GlCompositor::Sample>& scenes);
    void startReadBack(double pts);
    RenderedFrame finishReadBack();
    void throwOnGlError();

    std::shared_ptr<GpuDevice> device_;
    std::unique_ptr<GlCompositor> compositor_;
    std::unique_ptr<GpuFramebuffer> framebuffer_;
    std::unique_ptr<Yuv420Packer> packer_;
    std::unique_ptr<ExportSceneBuilder> scenes_;
    QSize canvas_;
    double halfFrame_ = 0;
    // Two textures for the recording's picture, used in turn: a new picture
    // goes into the one the frame before did not draw from, so its upload
    // does not wait for that frame's drawing to finish.
    struct VideoSlot {
        GpuTextureRef texture;
        VideoImageRef image; // the picture it holds (kept, so its address stays unique)
    };
    VideoSlot videoSlots_[2];
    int lastSlot_ = 0; // the slot the last frame drew from
    std::size_t pictureBytes_ = 0;
    AVBufferPool* pool_ = nullptr;
    std::vector<unsigned> freeBuffers_;
    std::vector<unsigned> allBuffers_;
    std::deque<Pending> inFlight_;
    bool passesPlanes_ = false;
    long long passedFrames_ = 0;
    long long cardFrames_ = 0;
    std::optional<Uniforms> lastScene_; // the record of the frame before, when it had one scene
    StaticCardPicture card_;
    YuvOverlayBlender blender_;
    std::unique_ptr<GpuRenderTexture> patch_; // half-float, grown to the largest overlay region
    std::vector<float> patchPixels_;
    std::vector<float> patchSum_;
};

} // namespace ostrel
