#include "export/GpuFrameRenderer.h"

#include "export/ExportError.h"
#include "export/VideoTextureUpload.h"

#include <QOpenGLExtraFunctions>

#include <cstring>

namespace ostrel {

std::unique_ptr<GpuFrameRenderer> GpuFrameRenderer::create(std::shared_ptr<GpuDevice> device, QSize canvas, int fps,
                                                           const SceneBuilderFactory& makeScenes)
{
    return create(std::move(device), ExportRenderSize{canvas, {}, {}}, fps, makeScenes);
}

bool GpuFrameRenderer::rendersInSoftware(const GpuDevice& device)
{
    const QString name = device.rendererName();
    return name.contains(QLatin1String("llvmpipe"), Qt::CaseInsensitive)
        || name.contains(QLatin1String("softpipe"), Qt::CaseInsensitive);
}

std::unique_ptr<GpuFrameRenderer> GpuFrameRenderer::create(std::shared_ptr<GpuDevice> device,
                                                           const ExportRenderSize& size, int fps,
                                                           const SceneBuilderFactory& makeScenes,
                                                           PlaneConversion conversion)
{
    if (!device || !device->makeCurrent())
        return {};
    const QSize canvas = size.canvas;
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
    const QSize planes = size.yuv420;
    const bool pays = conversion == PlaneConversion::OnGpu || !rendersInSoftware(*device);
    if (pays && !planes.isEmpty() && planes.width() <= canvas.width() && planes.height() <= canvas.height())
        renderer->packer_ = Yuv420Packer::create(*device, planes);
    renderer->scenes_ = makeScenes(*renderer->compositor_);
    if (!renderer->scenes_)
        return {};
    renderer->pictureBytes_ = renderer->packer_ ? renderer->packer_->layout().bytes
                                                : std::size_t(canvas.width()) * 4 * canvas.height();
    renderer->pool_ = av_buffer_pool_init(renderer->pictureBytes_, nullptr);
    return renderer;
}

GpuFrameRenderer::~GpuFrameRenderer()
{
    if (device_ && device_->makeCurrent() && !allBuffers_.empty())
        device_->gl()->glDeleteBuffers(GLsizei(allBuffers_.size()), allBuffers_.data());
    scenes_.reset();
    for (VideoSlot& slot : videoSlots_)
        slot = {};
    packer_.reset();
    framebuffer_.reset();
    compositor_.reset();
    av_buffer_pool_uninit(&pool_);
}

std::optional<RenderedFrame> GpuFrameRenderer::render(const OutputFrame& frame)
{
    device_->makeCurrent();
    int slot = lastSlot_;
    if (videoSlots_[slot].image != frame.image) {
        slot = 1 - lastSlot_;
        if (videoSlots_[slot].image != frame.image) {
            if (!uploadVideoImage(*device_, *frame.image, videoSlots_[slot].texture))
                throw ExportFailure(ExportError(ExportError::Code::PixelBufferFailed));
            videoSlots_[slot].image = frame.image;
        }
    }
    lastSlot_ = slot;
    const GpuTextureRef& video = videoSlots_[slot].texture;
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
        compositor_->renderAveraged(target, video, background, samples);
    } else {
        const GlCompositor::Sample scene = scenes_->scene(t, frame.enterOverride, frame.exitOverride);
        compositor_->render(target, video, background, scene.videoBlurSigma, scene.uniforms, scene.overlays);
    }
    if (packer_)
        packer_->convert(framebuffer_->textureId(), canvas_);
    startReadBack(frame.pts);
    if (inFlight_.size() <= kFramesInFlight)
        return std::nullopt;
    return finishReadBack();
}

std::optional<RenderedFrame> GpuFrameRenderer::flush()
{
    if (inFlight_.empty())
        return std::nullopt;
    device_->makeCurrent();
    return finishReadBack();
}

void GpuFrameRenderer::throwOnGlError()
{
    const GLenum error = device_->gl()->glGetError();
    if (error != GL_NO_ERROR)
        throw ExportFailure(ExportError::gpuFailed(QStringLiteral("GL error 0x%1").arg(error, 4, 16, QLatin1Char('0'))));
}

void GpuFrameRenderer::startReadBack(double pts)
{
    QOpenGLExtraFunctions* gl = device_->gl();
    if (freeBuffers_.empty()) {
        GLuint buffer = 0;
        gl->glGenBuffers(1, &buffer);
        gl->glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        gl->glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(pictureBytes_), nullptr, GL_STREAM_READ);
        gl->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        throwOnGlError();
        allBuffers_.push_back(buffer);
        freeBuffers_.push_back(buffer);
    }
    const unsigned buffer = freeBuffers_.back();
    freeBuffers_.pop_back();
    const RenderTarget from = packer_ ? packer_->target() : framebuffer_->target();
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, from.framebuffer);
    gl->glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Into the buffer object: returns at once, the GPU fills it when it gets there.
    gl->glReadPixels(0, 0, from.size.width(), from.size.height(), GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    gl->glFlush();
    inFlight_.push_back({buffer, pts});
    throwOnGlError();
}

RenderedFrame GpuFrameRenderer::finishReadBack()
{
    const Pending pending = inFlight_.front();
    inFlight_.pop_front();
    freeBuffers_.push_back(pending.buffer);
    AVBufferRef* picture = av_buffer_pool_get(pool_);
    if (!picture)
        throw ExportFailure(ExportError(ExportError::Code::PixelBufferFailed));
    QOpenGLExtraFunctions* gl = device_->gl();
    gl->glBindBuffer(GL_PIXEL_PACK_BUFFER, pending.buffer);
    // Waits for the GPU if it has not finished this frame yet.
    const void* pixels = gl->glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(pictureBytes_), GL_MAP_READ_BIT);
    if (pixels)
        std::memcpy(picture->data, pixels, pictureBytes_);
    const bool unmapped = pixels && gl->glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    gl->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (!unmapped) {
        av_buffer_unref(&picture);
        throwOnGlError();
        throw ExportFailure(ExportError(ExportError::Code::PixelBufferFailed));
    }
    RenderedFrame rendered;
    rendered.pts = pending.pts;
    if (packer_) {
        const Yuv420Packer::Layout& layout = packer_->layout();
        YuvPicture::Planes planes;
        planes.offset[1] = layout.chromaOffset;
        planes.offset[2] = layout.crOffset;
        planes.stride[0] = planes.stride[1] = planes.stride[2] = layout.rowBytes;
        rendered.yuv = std::make_shared<YuvPicture>(picture, layout.picture.width(), layout.picture.height(), planes);
    } else {
        rendered.image = std::make_shared<VideoImage>(picture, canvas_.width(), canvas_.height(), canvas_.width() * 4);
        rendered.bottomUp = true;
    }
    return rendered;
}

} // namespace ostrel
