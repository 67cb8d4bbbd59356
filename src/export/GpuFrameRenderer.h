#pragma once
// The export's composing stage on the GPU: uploads the recording's picture,
// draws the frame's scene with the run's GlCompositor into an offscreen
// framebuffer of the canvas size (as one scene, or as the mean of eight
// scenes over the last half frame interval when motion-blurred), waits for
// the GPU and reads the picture back.
//
// Thread: made, used and destroyed on the rendering thread that owns the
// device's context. Failure: create() yields nothing without a compositor or
// framebuffer (the pipeline reports openGlUnavailable); render() throws
// ExportFailure(pixelBufferFailed) when the upload fails and gpuFailed with
// GL's error code when the GPU reports one.

#include "export/ExportFrameRenderer.h"
#include "export/ExportSceneBuilder.h"

#include "compose/gpu/GpuDevice.h"
#include "compose/gpu/GpuFramebuffer.h"

#include <functional>
#include <memory>

extern "C" {
#include <libavutil/buffer.h>
}

namespace ostrel {

class GpuFrameRenderer : public ExportFrameRenderer {
public:
    using SceneBuilderFactory = std::function<std::unique_ptr<ExportSceneBuilder>(GlCompositor&)>;

    static std::unique_ptr<GpuFrameRenderer> create(std::shared_ptr<GpuDevice> device, QSize canvas, int fps,
                                                    const SceneBuilderFactory& makeScenes);
    ~GpuFrameRenderer() override;

    RenderedFrame render(const OutputFrame& frame) override;

    static constexpr int kBlurSamples = 8;

private:
    GpuFrameRenderer() = default;
    VideoImageRef readBack();

    std::shared_ptr<GpuDevice> device_;
    std::unique_ptr<GlCompositor> compositor_;
    std::unique_ptr<GpuFramebuffer> framebuffer_;
    std::unique_ptr<ExportSceneBuilder> scenes_;
    QSize canvas_;
    double halfFrame_ = 0;
    GpuTextureRef video_;
    const VideoImage* uploaded_ = nullptr; // the picture video_ holds
    VideoImageRef uploadedRef_;           // keeps that picture's address unique
    AVBufferPool* pool_ = nullptr;
};

} // namespace ostrel
