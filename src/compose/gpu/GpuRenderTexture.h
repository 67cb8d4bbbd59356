#pragma once
// A texture the compositor renders into, with its framebuffer. Same thread
// rules as GpuDevice; destroy it with the context current (framebuffers are
// not shared between contexts).

#include "compose/gpu/GpuDevice.h"
#include "compose/gpu/RenderTarget.h"

#include <memory>

namespace ostrel {

class GpuRenderTexture {
public:
    // Nothing when the device refuses the texture or the framebuffer.
    static std::unique_ptr<GpuRenderTexture> create(GpuDevice& device, QSize size, GpuTexture::Format format);
    ~GpuRenderTexture();

    const GpuTextureRef& texture() const { return texture_; }
    QSize size() const { return texture_->size(); }
    RenderTarget target() const { return {framebuffer_, texture_->size()}; }

private:
    GpuRenderTexture(GpuTextureRef texture, unsigned framebuffer) : texture_(std::move(texture)), framebuffer_(framebuffer) {}

    GpuTextureRef texture_;
    unsigned framebuffer_ = 0;
};

} // namespace ostrel
