/*
 * Releases GL texture names from any thread, by deleting them at once or queueing them in the
 * device's bin, and overwrites 8-bit textures in place from a QImage.
 */
#include "compose/gpu/GpuTexture.h"

#include "compose/gpu/GpuDevice.h"

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

namespace ostrel {

GpuTexture::GpuTexture(unsigned id, QSize size, Format format, std::shared_ptr<GpuDeviceBin> bin)
    : id_(id), size_(size), format_(format), bin_(std::move(bin))
{
}

GpuTexture::~GpuTexture()
{
    // The locked pointer keeps the bin alive until add() below has returned.
    const auto bin = bin_.lock();
    if (!bin)
        return; // the context, and every name made on it, is gone
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (current && QOpenGLContext::areSharing(current, bin->context())) {
        current->functions()->glDeleteTextures(1, &id_);
        return;
    }
    bin->add(id_);
}

bool GpuTexture::upload(const QImage& image)
{
    if (image.size() != size_ || format_ != Format::Rgba8)
        return false;
    const QImage pixels = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
    gl->glBindTexture(GL_TEXTURE_2D, id_);
    // Row length counts pixels, hence the division by the 4 bytes of an RGBA pixel; it lets GL
    // step over scanline padding.
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, int(pixels.bytesPerLine() / 4));
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size_.width(), size_.height(), GL_RGBA,
                        GL_UNSIGNED_BYTE, pixels.constBits());
    // Unpack state belongs to the context, so a leftover row length would skew later uploads.
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    ++revision_;
    return true;
}

} // namespace ostrel
