/*
 * Copies a picture's RGBA rows into a GL texture, keeping a texture that already has the right
 * size.
 */
#include "export/VideoTextureUpload.h"

#include <QOpenGLExtraFunctions>

namespace ostrel {

bool uploadVideoImage(GpuDevice& device, const VideoImage& image, GpuTextureRef& texture)
{
    const QSize size(image.width(), image.height());
    if (!texture || texture->size() != size) {
        texture = device.createTexture(size, GpuTexture::Format::Rgba8);
        if (!texture)
            return false;
    }
    QOpenGLExtraFunctions* gl = device.gl();
    gl->glBindTexture(GL_TEXTURE_2D, texture->id());
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // GL counts the row length in pixels, hence the stride over 4; it goes back to 0 afterwards
    // because later uploads would inherit it.
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, image.stride() / 4);
    gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.data());
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return true;
}

} // namespace ostrel
