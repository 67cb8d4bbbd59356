/*
 * Turns each output frame into a picture for the encoder, by the cheapest of three ways: the
 * decoded planes with overlays blended in, a prepared still card combined with the decoded planes,
 * or a full GPU composition read back through a pixel buffer. All three put their result into the
 * one queue inFlight_, so frames come out in the order they went in. render() therefore returns a
 * frame several calls late, and after the last one the caller repeats flush() until it returns
 * nothing. GL work needs the device's context current, which render() and flush() see to first.
 */
#include "export/GpuFrameRenderer.h"

#include "export/ExportError.h"
#include "export/UntouchedVideoScene.h"
#include "export/VideoTextureUpload.h"

#include <QOpenGLExtraFunctions>

#include <algorithm>
#include <cstring>

namespace ostrel {

std::unique_ptr<GpuFrameRenderer> GpuFrameRenderer::create(std::shared_ptr<GpuDevice> device, QSize canvas, int fps,
                                                           const SceneBuilderFactory& makeScenes)
{
    return create(std::move(device), ExportRenderSize{canvas, {}, {}}, fps, makeScenes);
}

// Returns nothing when the context, compositor, framebuffer or scene builder is not available. A
// packer that cannot be made is no failure: packer_ stays empty and frames are read back as RGBA.
std::unique_ptr<GpuFrameRenderer> GpuFrameRenderer::create(std::shared_ptr<GpuDevice> device,
                                                           const ExportRenderSize& size, int fps,
                                                           const SceneBuilderFactory& makeScenes,
                                                           PlaneConversion conversion, DecodedPlanes decoded)
{
    if (!device || !device->makeCurrent())
        return {};
    const QSize canvas = size.canvas;
    std::unique_ptr<GpuFrameRenderer> renderer(new GpuFrameRenderer);
    renderer->device_ = device;
    renderer->canvas_ = canvas;
    // At 60 fps this is 1/120 s; the lower limit of 1 keeps a zero rate from dividing by zero.
    renderer->halfFrame_ = 0.5 / std::max(1, fps);
    renderer->compositor_ = GlCompositor::create(device);
    if (!renderer->compositor_)
        return {};
    renderer->framebuffer_ = GpuFramebuffer::create(canvas);
    if (!renderer->framebuffer_)
        return {};
    const QSize planes = size.yuv420;
    // On a software renderer the conversion is left out unless the caller asks for it on the GPU.
    const bool pays = conversion == PlaneConversion::OnGpu || !device->rendersInSoftware();
    if (pays && !planes.isEmpty() && planes.width() <= canvas.width() && planes.height() <= canvas.height())
        renderer->packer_ = Yuv420Packer::create(*device, planes);
    // Planes pass only where the writer takes them at the canvas's size.
    renderer->passesPlanes_ = decoded == DecodedPlanes::PassedWhereUntouched && !planes.isEmpty() && planes == canvas;
    renderer->scenes_ = makeScenes(*renderer->compositor_);
    if (!renderer->scenes_)
        return {};
    // Read-back buffers and pool pictures share this one size, which finishReadBack() copies
    // whole. For 1920 × 1080 RGBA it is 8,294,400 bytes.
    renderer->pictureBytes_ = renderer->packer_ ? renderer->packer_->layout().bytes
                                                : std::size_t(canvas.width()) * 4 * canvas.height();
    renderer->pool_ = av_buffer_pool_init(renderer->pictureBytes_, nullptr);
    return renderer;
}

GpuFrameRenderer::~GpuFrameRenderer()
{
    // makeCurrent() is tested before the list so that the context is also current for the releases
    // below when no buffer was ever made.
    if (device_ && device_->makeCurrent() && !allBuffers_.empty())
        device_->gl()->glDeleteBuffers(GLsizei(allBuffers_.size()), allBuffers_.data());
    scenes_.reset();
    patch_.reset();
    for (VideoSlot& slot : videoSlots_)
        slot = {};
    packer_.reset();
    framebuffer_.reset();
    compositor_.reset();
    // Pictures already handed out stay valid: FFmpeg frees the pool once the last of them is
    // released.
    av_buffer_pool_uninit(&pool_);
}

int GpuFrameRenderer::scenesAt(double absTime) const
{
    // The blur window starts half a frame before absTime, so a frame too close to zero gets a
    // single scene rather than samples at negative times.
    return scenes_->motionBlurred(absTime) && absTime > halfFrame_ ? kBlurSamples : 1;
}

std::optional<RenderedFrame> GpuFrameRenderer::render(const OutputFrame& frame)
{
    device_->makeCurrent();
    const double t = frame.absTime;
    std::vector<GlCompositor::Sample> scenes;
    if (scenesAt(t) > 1) {
        scenes.reserve(kBlurSamples);
        for (int k = 0; k < kBlurSamples; ++k) {
            // The samples are evenly spaced over the half frame that ends at t; the last one falls
            // on t itself, and none on the window's start.
            const double sampleTime = (t - halfFrame_) + halfFrame_ * (k + 1) / kBlurSamples;
            scenes.push_back(scenes_->scene(sampleTime, frame.enterOverride, frame.exitOverride));
        }
    } else {
        scenes.push_back(scenes_->scene(t, frame.enterOverride, frame.exitOverride));
    }
    // The order matters: untouched video is tried first, then the card, and only when both decline
    // is the frame composed. Entries that carry a finished picture have buffer 0, since no
    // read-back belongs to them.
    if (canPassPlanes(frame, scenes)) {
        inFlight_.push_back({0, frame.pts, passPlanes(*frame.image, scenes)});
        ++passedFrames_;
    } else if (YuvPictureRef card = cardPlanes(frame, scenes)) {
        inFlight_.push_back({0, frame.pts, std::move(card)});
        ++passedFrames_;
        ++cardFrames_;
    } else {
        compose(frame, scenes);
        startReadBack(frame.pts);
    }
    // Stored only after the choice above, because cardPlanes() compares with the frame before. A
    // blurred frame has no single scene, so it clears the memory.
    if (scenes.size() == 1)
        lastScene_ = scenes.front().uniforms;
    else
        lastScene_.reset();
    // The first kFramesInFlight calls return nothing. This gives the GPU time to finish a frame
    // before its pixels are mapped.
    if (inFlight_.size() <= kFramesInFlight)
        return std::nullopt;
    return finishReadBack();
}

void GpuFrameRenderer::compose(const OutputFrame& frame, const std::vector<GlCompositor::Sample>& scenes)
{
    // Two textures hold the two pictures used last. A frozen or repeated picture is found in one
    // of them and needs no upload; a new one replaces the picture that was not used last.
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
    if (scenes.size() > 1) {
        compositor_->renderAveraged(target, video, background, scenes);
    } else {
        const GlCompositor::Sample& scene = scenes.front();
        compositor_->render(target, video, background, scene.videoBlurSigma, scene.uniforms, scene.overlays);
    }
    if (packer_)
        packer_->convert(framebuffer_->textureId(), canvas_);
}

bool GpuFrameRenderer::canPassPlanes(const OutputFrame& frame, const std::vector<GlCompositor::Sample>& scenes) const
{
    if (!passesPlanes_ || !frame.image || !frame.image->planesFitEncoder()
        || QSize(frame.image->width(), frame.image->height()) != canvas_)
        return false;
    // Every blur sample has to qualify, since one that alters the video would make the averaged
    // frame differ from the decoded planes.
    return std::all_of(scenes.begin(), scenes.end(),
                       [&](const GlCompositor::Sample& scene) { return sceneLeavesVideoUntouched(scene, canvas_); });
}

namespace {

// The overlays' regions of every scene, in picture pixels (rows from the
// top), widened to whole 2 × 2 chroma blocks; no two overlap.
std::vector<QRect> overlayBlocks(const std::vector<GlCompositor::Sample>& scenes, QSize canvas)
{
    std::vector<QRect> blocks;
    for (const GlCompositor::Sample& scene : scenes) {
        for (const QRect& region : GlCompositor::overlayRegions(scene.overlays, scene.uniforms, canvas)) {
            // Regions count rows from the bottom. On a canvas 1080 high, a region at y 100 with
            // height 51 has its top at 929; widened to even rows it covers 928 to 979.
            const int top = canvas.height() - region.y() - region.height();
            const int left = region.x() & ~1;
            const int right = std::min(canvas.width(), (region.x() + region.width() + 1) & ~1);
            const int bottom = std::min(canvas.height(), (top + region.height() + 1) & ~1);
            // QRect takes its second corner as inclusive, hence the 1 taken off each edge.
            const QRect block(QPoint(left, top & ~1), QPoint(right - 1, bottom - 1));
            if (!block.isEmpty())
                blocks.push_back(block);
        }
    }
    // Starts over after each union, because the grown rectangle may now reach blocks already
    // compared. Each union removes a block, so the loop ends. Without it, pixels shared by two
    // blocks would be blended twice.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < blocks.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < blocks.size() && !merged; ++j) {
                if (blocks[i].intersects(blocks[j])) {
                    blocks[i] |= blocks[j];
                    blocks.erase(blocks.begin() + std::ptrdiff_t(j));
                    merged = true;
                }
            }
        }
    }
    return blocks;
}

} // namespace

YuvPictureRef GpuFrameRenderer::passPlanes(const VideoImage& image, const std::vector<GlCompositor::Sample>& scenes)
{
    std::shared_ptr<YuvPicture> picture = blender_.copy(*image.planes());
    layOverlays(*picture, scenes);
    return picture;
}

// Returns nothing when the frame does not suit, and render() then composes it. For a card that
// stays still, the first frame is composed, the second prepares the card's pictures, and later
// ones reuse them for as long as card_ holds that scene and video size.
YuvPictureRef GpuFrameRenderer::cardPlanes(const OutputFrame& frame, const std::vector<GlCompositor::Sample>& scenes)
{
    if (!passesPlanes_ || scenes.size() != 1 || !frame.image || !frame.image->planesFitEncoder()
        || !StaticCardPicture::suits(scenes.front()))
        return {};
    const Uniforms& scene = scenes.front().uniforms;
    const QSize video(frame.image->width(), frame.image->height());
    if (!card_.holds(scene, video)) {
        // Drawing the two pictures costs two frames: only for a card that
        // held still since the frame before.
        if (!lastScene_ || !(*lastScene_ == scene)
            || !card_.prepare(*compositor_, *framebuffer_, scenes_->background(), scene, video))
            return {};
    }
    std::shared_ptr<YuvPicture> picture = card_.compose(*frame.image->planes());
    layOverlays(*picture, scenes);
    return picture;
}

// Renders the overlays of every scene for one block at a time, averages them in floating point and
// blends the result into the picture.
void GpuFrameRenderer::layOverlays(YuvPicture& picture, const std::vector<GlCompositor::Sample>& scenes)
{
    const std::vector<QRect> blocks = overlayBlocks(scenes, canvas_);
    if (blocks.empty())
        return;
    QOpenGLExtraFunctions* gl = device_->gl();
    const bool linear = scenes.front().uniforms.linearBlend >= 0.5f;
    // Each scene adds an equal part, so four samples count a quarter each and a single scene
    // counts in full.
    const float share = 1.0f / float(scenes.size());
    for (const QRect& block : blocks) {
        const QSize room = patch_ ? patch_->size() : QSize();
        if (room.width() < block.width() || room.height() < block.height()) {
            // The patch only grows, in each direction separately: a 100 × 40 patch that must take
            // a 60 × 80 block becomes 100 × 80. Smaller blocks use its corner.
            patch_ = GpuRenderTexture::create(*device_, room.expandedTo(block.size()), GpuTexture::Format::Rgba16Float);
            if (!patch_)
                throw ExportFailure(ExportError(ExportError::Code::PixelBufferFailed));
        }
        const std::size_t rowFloats = std::size_t(block.width()) * 4;
        const std::size_t floats = rowFloats * std::size_t(block.height());
        patchPixels_.resize(floats);
        // Has to be zeroed for each block, because the scenes are added onto it.
        patchSum_.assign(floats, 0.0f);
        for (const GlCompositor::Sample& scene : scenes) {
            compositor_->renderOverlays(patch_->target(), block, canvas_, scene.uniforms, scene.overlays);
            gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, patch_->target().framebuffer);
            gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
            gl->glReadPixels(0, 0, block.width(), block.height(), GL_RGBA, GL_FLOAT, patchPixels_.data());
            // GL rows come bottom-up; the blender takes them from the top.
            for (int row = 0; row < block.height(); ++row) {
                const float* from = patchPixels_.data() + std::size_t(block.height() - 1 - row) * rowFloats;
                float* to = patchSum_.data() + std::size_t(row) * rowFloats;
                for (std::size_t i = 0; i < rowFloats; ++i)
                    to[i] += from[i] * share;
            }
        }
        // Checked before blending, so that a failed read never reaches the picture.
        throwOnGlError();
        YuvOverlayBlender::blend(picture, block, patchSum_.data(), linear);
    }
}

// Gives back one waiting frame per call, the oldest first.
std::optional<RenderedFrame> GpuFrameRenderer::flush()
{
    if (inFlight_.empty())
        return std::nullopt;
    device_->makeCurrent();
    return finishReadBack();
}

// GL keeps an error until it is asked for, so the one reported may come from any call since the
// last check. The code is padded to four hex digits: out of memory reads 0x0505.
void GpuFrameRenderer::throwOnGlError()
{
    const GLenum error = device_->gl()->glGetError();
    if (error != GL_NO_ERROR)
        throw ExportFailure(ExportError::gpuFailed(QStringLiteral("GL error 0x%1").arg(error, 4, 16, QLatin1Char('0'))));
}

void GpuFrameRenderer::startReadBack(double pts)
{
    QOpenGLExtraFunctions* gl = device_->gl();
    // Buffers are made on demand and reused. As render() takes one frame out whenever more than
    // kFramesInFlight are waiting, at most kFramesInFlight + 1 are in use at once.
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
    // While a pack buffer is bound, glReadPixels takes its last argument as an offset into it.
    // layOverlays() reads into ordinary memory and relies on none being bound.
    gl->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // Sends the commands off now, so the GPU works on them while the next frames are prepared.
    gl->glFlush();
    inFlight_.push_back({buffer, pts});
    throwOnGlError();
}

// The queue must not be empty; both callers make sure of that.
RenderedFrame GpuFrameRenderer::finishReadBack()
{
    const Pending pending = inFlight_.front();
    inFlight_.pop_front();
    if (pending.passed) {
        RenderedFrame rendered;
        rendered.pts = pending.pts;
        rendered.yuv = pending.passed;
        return rendered;
    }
    // Returned before the mapping so that a failure below does not lose the buffer. No new
    // read-back can start until this method is done with it.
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
    // Unmapping can report that the buffer's contents were lost, so the copy counts only when it
    // succeeds.
    const bool unmapped = pixels && gl->glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    gl->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (!unmapped) {
        // No picture object owns the pool buffer yet, so it is released by hand before throwing.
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
        // The three planes lie in one buffer and share the packed row length as their stride; only
        // their offsets differ.
        planes.stride[0] = planes.stride[1] = planes.stride[2] = layout.rowBytes;
        rendered.yuv = std::make_shared<YuvPicture>(picture, layout.picture.width(), layout.picture.height(), planes);
    } else {
        rendered.image = std::make_shared<VideoImage>(picture, canvas_.width(), canvas_.height(), canvas_.width() * 4);
        // GL delivers the bottom row first. The rows are left that way and the flag tells the
        // receiver.
        rendered.bottomUp = true;
    }
    return rendered;
}

} // namespace ostrel
