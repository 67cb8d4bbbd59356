#include "compose/gpu/GpuFramebuffer.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

namespace ostrel {

std::unique_ptr<GpuFramebuffer> GpuFramebuffer::create(QSize size)
{
    if (size.isEmpty() || !QOpenGLContext::currentContext())
        return nullptr;
    auto fbo = std::make_unique<QOpenGLFramebufferObject>(
        size, QOpenGLFramebufferObject::NoAttachment, GL_TEXTURE_2D, GL_RGBA8);
    if (!fbo->isValid())
        return nullptr;
    return std::unique_ptr<GpuFramebuffer>(new GpuFramebuffer(std::move(fbo)));
}

GpuFramebuffer::GpuFramebuffer(std::unique_ptr<QOpenGLFramebufferObject> fbo) : fbo_(std::move(fbo)) {}

GpuFramebuffer::~GpuFramebuffer() = default;

RenderTarget GpuFramebuffer::target() const
{
    return {fbo_->handle(), fbo_->size()};
}

QSize GpuFramebuffer::size() const
{
    return fbo_->size();
}

unsigned GpuFramebuffer::textureId() const
{
    return fbo_->texture();
}

QImage GpuFramebuffer::readBack() const
{
    // GL rows run bottom-up; the canvas is drawn upright in GL's convention,
    // so the flipped read gives the canvas top first.
    return fbo_->toImage(true).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace ostrel
