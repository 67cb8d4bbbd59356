/*
 * Pairs a new texture with a framebuffer that draws into it, and gives up if GL finds the pair
 * incomplete.
 */
#include "compose/gpu/GpuRenderTexture.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

namespace ostrel {

std::unique_ptr<GpuRenderTexture> GpuRenderTexture::create(GpuDevice& device, QSize size, GpuTexture::Format format)
{
    GpuTextureRef texture = device.createTexture(size, format);
    if (!texture)
        return nullptr;
    QOpenGLExtraFunctions* gl = device.gl();
    GLuint framebuffer = 0;
    gl->glGenFramebuffers(1, &framebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->id(), 0);
    const bool complete = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Leaves framebuffer 0 bound whatever was bound before, so a caller in the middle of drawing
    // must bind its target again.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        gl->glDeleteFramebuffers(1, &framebuffer);
        return nullptr;
    }
    return std::unique_ptr<GpuRenderTexture>(new GpuRenderTexture(std::move(texture), framebuffer));
}

GpuRenderTexture::~GpuRenderTexture()
{
    // Framebuffer names belong to one context and are not shared, so the current context must be
    // the one that made this name.
    if (QOpenGLContext* context = QOpenGLContext::currentContext())
        context->extraFunctions()->glDeleteFramebuffers(1, &framebuffer_);
}

} // namespace ostrel
