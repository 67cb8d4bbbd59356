#include "export/GpuFrameRenderer.h"

#include "export/ExportError.h"
#include "export/VideoTextureUpload.h"

#include <QOpenGLExtraFunctions>

namespace ostrel {

std::unique_ptr<GpuFrameRenderer> GpuFrameRenderer::create(std::shared_ptr<GpuDevice> device, QSize canvas, int fps,
                                                           const SceneBuilderFactory& makeScenes)
{
    if (!device || !device->makeCurrent())
        return {};
    std::unique_ptr<GpuFrameRenderer> renderer(new GpuFrameRenderer);
    renderer->device_ = device;
    renderer->canvas_ = canvas;
    renderer->halfFrame_ = 0.5 / std::max(1, fps);
    renderer->compositor_ = GlCompositor::create(device);
    if (!renderer->compositor_)
        return {};
    renderer->framebuffer_ = GpuFramebuffer::create(canvas);
    if (!renderer->framebuffer_)
        return {};
    renderer->scenes_ = makeScenes(*renderer->compositor_);
    if (!renderer->scenes_)
        return {};
    renderer->pool_ = av_buffer_pool_init(std::size_t(canvas.width()) * 4 * canvas.height(), nullptr);
    return renderer;
}

GpuFrameRenderer::~GpuFrameRenderer()
{
    if (device_)
        device_->makeCurrent();
    scenes_.reset();
    video_.reset();
    framebuffer_.reset();
    compositor_.reset();
    av_buffer_pool_uninit(&pool_);
}

RenderedFrame GpuFrameRenderer::render(const OutputFrame& frame)
{
    device_->makeCurrent();
    if (frame.image.get() != uploaded_) {
        if (!uploadVideoImage(*device_, *frame.image, video_))
            throw ExportFailure(ExportError(ExportError::Code::PixelBufferFailed));
        uploaded_ = frame.image.get();
        uploadedRef_ = frame.image;
    }
    const RenderTarget target = framebuffer_->target();
    const GpuTextureRef background = scenes_->background();
    const double t = frame.absTime;
    if (scenes_->motionBlurred(t) && t > halfFrame_) {
        std::vector<GlCompositor::Sample> samples;
        samples.reserve(kBlurSamples);
        for (int k = 0; k < kBlurSamples; ++k) {
            const double sampleTime = (t - halfFrame_) + halfFrame_ * (k + 1) / kBlurSamples;
            samples.push_back(scenes_->scene(sampleTime, frame.enterOverride, frame.exitOverride));
        }
        compositor_->renderAveraged(target, video_, background, samples);
    } else {
        const GlCompositor::Sample scene = scenes_->scene(t, frame.enterOverride, frame.exitOverride);
        compositor_->render(target, video_, background, scene.videoBlurSigma, scene.uniforms, scene.overlays);
    }
    return {readBack(), true, frame.pts};
}

VideoImageRef GpuFrameRenderer::readBack()
{
    AVBufferRef* buffer = av_buffer_pool_get(pool_);
    if (!buffer)
        throw ExportFailure(ExportError(ExportError::Code::PixelBufferFailed));
    auto image = std::make_shared<VideoImage>(buffer, canvas_.width(), canvas_.height(), canvas_.width() * 4);
    QOpenGLExtraFunctions* gl = device_->gl();
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_->target().framebuffer);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Waits for the GPU: one frame is in flight at a time.
    gl->glReadPixels(0, 0, canvas_.width(), canvas_.height(), GL_RGBA, GL_UNSIGNED_BYTE, image->data());
    const GLenum error = gl->glGetError();
    if (error != GL_NO_ERROR)
        throw ExportFailure(ExportError::gpuFailed(QStringLiteral("GL error 0x%1").arg(error, 4, 16, QLatin1Char('0'))));
    return image;
}

} // namespace ostrel
