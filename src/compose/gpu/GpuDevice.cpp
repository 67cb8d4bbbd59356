/*
 * Owns or borrows a GL context and makes textures on it. An owned context comes with its own
 * surface and can be made current, released and moved to another thread; for a borrowed one those
 * calls change nothing. Textures get a pointer to the device's bin, where names wait until
 * collectGarbage() deletes them with the context current; createTexture() empties it on the way.
 */
#include "compose/gpu/GpuDevice.h"

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QThread>

namespace ostrel {

void GpuDeviceBin::add(unsigned textureId)
{
    std::lock_guard lock(mutex_);
    textures_.push_back(textureId);
}

std::vector<unsigned> GpuDeviceBin::take()
{
    std::lock_guard lock(mutex_);
    // Swaps the list out under the lock, so the caller can make its GL calls without holding up
    // add().
    return std::exchange(textures_, {});
}

namespace {

QSurfaceFormat coreFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    return format;
}

bool isCore33(const QOpenGLContext& context)
{
    const QSurfaceFormat format = context.format();
    // The driver may give another version than the one asked for, so the real format is checked:
    // 3.3 and 4.0 pass, 3.2 and any OpenGL ES fail.
    return !context.isOpenGLES()
        && (format.majorVersion() > 3 || (format.majorVersion() == 3 && format.minorVersion() >= 3));
}

} // namespace

std::shared_ptr<GpuDevice> GpuDevice::createOffscreen()
{
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(coreFormat());
    if (!context->create() || !isCore33(*context))
        return nullptr;
    auto surface = std::make_unique<QOffscreenSurface>();
    // Takes the format the context really got, not the one requested, so that the two are
    // compatible.
    surface->setFormat(context->format());
    surface->create();
    if (!surface->isValid() || !context->makeCurrent(surface.get()))
        return nullptr;
    std::shared_ptr<GpuDevice> device(new GpuDevice);
    // Ownership passes to the device only after the last step that can fail; until then the
    // unique_ptrs clean up. The context is left current on this thread.
    device->context_ = context.release();
    device->surface_ = surface.release();
    device->ownsContext_ = true;
    device->bin_ = std::make_shared<GpuDeviceBin>(device->context_);
    return device;
}

std::shared_ptr<GpuDevice> GpuDevice::wrap(QOpenGLContext* context)
{
    if (!context || !isCore33(*context))
        return nullptr;
    std::shared_ptr<GpuDevice> device(new GpuDevice);
    device->context_ = context;
    device->bin_ = std::make_shared<GpuDeviceBin>(context);
    return device;
}

GpuDevice::~GpuDevice()
{
    if (!ownsContext_)
        return;
    // A context can only be released on the thread it is current on.
    if (context_->thread() == QThread::currentThread())
        context_->doneCurrent();
    delete context_;
    // An X11 surface must go on the GUI thread; elsewhere leave it to Qt.
    if (surface_->thread() == QThread::currentThread())
        delete surface_;
    else
        surface_->deleteLater();
}

bool GpuDevice::makeCurrent()
{
    if (isCurrent())
        return true;
    if (!ownsContext_)
        return false;
    return context_->makeCurrent(surface_);
}

void GpuDevice::doneCurrent()
{
    if (ownsContext_ && isCurrent())
        context_->doneCurrent();
}

bool GpuDevice::isCurrent() const
{
    return QOpenGLContext::currentContext() == context_;
}

void GpuDevice::moveToThread(QThread* thread)
{
    if (!ownsContext_)
        return;
    // A context can be current on one thread at a time, so it is released before the move;
    // otherwise the new thread could not make it current. The surface is not moved, which is why
    // the destructor checks its thread separately.
    doneCurrent();
    context_->moveToThread(thread);
}

QOpenGLExtraFunctions* GpuDevice::gl() const
{
    return context_->extraFunctions();
}

QString GpuDevice::rendererName() const
{
    const auto* name = reinterpret_cast<const char*>(gl()->glGetString(GL_RENDERER));
    // glGetString() returns null on an error; the empty name then makes rendersInSoftware() answer
    // false.
    return name ? QString::fromLatin1(name) : QString();
}

bool GpuDevice::rendersInSoftware() const
{
    const QString name = rendererName();
    return name.contains(QLatin1String("llvmpipe"), Qt::CaseInsensitive)
        || name.contains(QLatin1String("softpipe"), Qt::CaseInsensitive);
}

GpuTextureRef GpuDevice::createTexture(QSize size, GpuTexture::Format format)
{
    if (size.isEmpty())
        return nullptr;
    QOpenGLExtraFunctions* f = gl();
    collectGarbage();
    // Clears errors left by earlier calls, so that the check below reports only what happens here.
    while (f->glGetError() != GL_NO_ERROR) {
    }
    GLuint id = 0;
    f->glGenTextures(1, &id);
    f->glBindTexture(GL_TEXTURE_2D, id);
    const bool half = format == GpuTexture::Format::Rgba16Float;
    f->glTexImage2D(GL_TEXTURE_2D, 0, half ? GL_RGBA16F : GL_RGBA8, size.width(), size.height(), 0,
                    GL_RGBA, half ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, nullptr);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Only level 0 exists, so the texture stays complete even under a sampler with a mipmap
    // filter.
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (f->glGetError() != GL_NO_ERROR) {
        f->glDeleteTextures(1, &id);
        return nullptr;
    }
    return GpuTextureRef(new GpuTexture(id, size, format, bin_));
}

GpuTextureRef GpuDevice::createTexture(const QImage& image)
{
    // A null image has an empty size and so ends as a null texture here.
    GpuTextureRef texture = createTexture(image.size(), GpuTexture::Format::Rgba8);
    if (texture)
        texture->upload(image);
    return texture;
}

void GpuDevice::collectGarbage()
{
    const std::vector<unsigned> names = bin_->take();
    if (!names.empty())
        gl()->glDeleteTextures(GLsizei(names.size()), names.data());
}

} // namespace ostrel
