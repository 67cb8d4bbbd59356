/*
 * Brings a decoded picture into an RGBA texture by one of three paths: RGBA rows are uploaded
 * directly, while YUV planes are converted either on the CPU or by a GL pass. All paths draw their
 * result texture from the pool in outputTexture(). The GL path runs in a fixed order, with
 * ensureProgram() creating the objects once, uploadPlanes() filling the plane textures and
 * convert() drawing them into the output.
 */
#include "preview/VideoFrameTexture.h"

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>

namespace ostrel {

namespace {

// Three vertices without any buffer: ids 0, 1 and 2 give the corners (0, 0), (2, 0) and (0, 2), so
// the positions (-1, -1), (3, -1) and (-1, 3), one triangle that covers the whole viewport.
const char* const vertexSource = R"(#version 330 core
void main()
{
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Row 0 of every plane is the picture's top and becomes row 0 of the output,
// so texel and fragment coordinates match one to one. Each pixel reads its
// own 2 × 2 block's chroma, unblended, as the CPU way does; the 8-bit target
// rounds to the nearest level.
const char* const fragmentSource = R"(#version 330 core
uniform sampler2D lumaPlane;
uniform sampler2D uPlane;
uniform sampler2D vPlane;
uniform int interleaved;
uniform mat3 matrix;
uniform vec3 offset;
out vec4 colour;
void main()
{
    ivec2 texel = ivec2(gl_FragCoord.xy);
    ivec2 block = texel / 2;
    float y = texelFetch(lumaPlane, texel, 0).r;
    vec2 c = interleaved == 1 ? texelFetch(uPlane, block, 0).rg
                              : vec2(texelFetch(uPlane, block, 0).r, texelFetch(vPlane, block, 0).r);
    vec3 rgb = matrix * (vec3(y, c) - offset);
    colour = vec4(clamp(rgb, 0.0, 1.0), 1.0);
}
)";

// The shader subtracts the offset first and then multiplies by the matrix, so the offset is in the
// units of the sampled values.
struct ColourMatrix {
    float matrix[9]; // column-major
    float offset[3];
};

// Y'CbCr to R'G'B' for the picture's matrix and range, on values 0…1.
ColourMatrix matrixFor(bool bt709, bool fullRange)
{
    const double kr = bt709 ? 0.2126 : 0.299;
    const double kb = bt709 ? 0.0722 : 0.114;
    const double kg = 1 - kr - kb;
    // Limited range puts luma on 16…235 and chroma on 16…240, 219 and 224 steps wide. Byte 235
    // becomes (235 - 16) / 255 × 255 / 219 = 1.
    const double ys = fullRange ? 1.0 : 255.0 / 219.0;
    const double cs = fullRange ? 1.0 : 255.0 / 224.0;
    const double rv = 2 * (1 - kr) * cs;
    const double bu = 2 * (1 - kb) * cs;
    // Luma is the weighted sum of the three channels, so what chroma adds to blue and red must be
    // taken from green in proportion to the weights. BT.709 at full range gives bu = 1.8556 and gu
    // = -0.1873.
    const double gu = -bu * kb / kg;
    const double gv = -rv * kr / kg;
    ColourMatrix c{};
    // The columns are the shares of Y, U and V, each listed as red, green, blue; U adds nothing to
    // red and V nothing to blue.
    const float m[9] = {float(ys), float(ys), float(ys), 0, float(gu), float(bu), float(rv), float(gv), 0};
    std::copy(std::begin(m), std::end(m), c.matrix);
    c.offset[0] = fullRange ? 0.0f : 16.0f / 255.0f;
    // Byte 128 is neutral chroma: subtracting exactly 128/255 makes it zero, so greys stay grey.
    c.offset[1] = 128.0f / 255.0f;
    c.offset[2] = 128.0f / 255.0f;
    return c;
}

} // namespace

VideoFrameTexture::VideoFrameTexture(std::shared_ptr<GpuDevice> device, Conversion conversion)
    : device_(std::move(device)), conversion_(conversion)
{
}

VideoFrameTexture::~VideoFrameTexture()
{
    // GL deletes names in whichever context is current, so they are deleted only while that is the
    // device's own.
    if (!device_ || !device_->isCurrent())
        return;
    QOpenGLExtraFunctions* gl = device_->gl();
    if (planes_[0])
        gl->glDeleteTextures(3, planes_);
    if (framebuffer_)
        gl->glDeleteFramebuffers(1, &framebuffer_);
    if (vertexArray_)
        gl->glDeleteVertexArrays(1, &vertexArray_);
}

GpuTextureRef VideoFrameTexture::upload(const player::VideoFrame& frame)
{
    if (frame.isNull() || frame.width() <= 0 || frame.height() <= 0)
        return nullptr;
    if (frame.layout() == player::PixelLayout::rgba) {
        // This QImage only wraps the frame's memory, so the frame has to stay alive until the
        // upload returns.
        return filled(QImage(frame.plane(0), frame.width(), frame.height(), frame.stride(0),
                             QImage::Format_RGBA8888_Premultiplied));
    }
    if (conversion() == Conversion::Cpu)
        return convertOnCpu(frame);
    if (!ensureProgram() || !uploadPlanes(frame))
        return nullptr;
    return convert(frame);
}

VideoFrameTexture::Conversion VideoFrameTexture::conversion()
{
    // The first call settles WhereItPays and stores the answer, so later calls don't ask the
    // driver again.
    if (conversion_ == Conversion::WhereItPays)
        conversion_ = device_->rendersInSoftware() ? Conversion::Cpu : Conversion::Gpu;
    return conversion_;
}

void VideoFrameTexture::prepare(const player::VideoFrame& next)
{
    if (!next.isNull() && next.layout() != player::PixelLayout::rgba && conversion() == Conversion::Cpu)
        ahead_.prepare(next);
}

GpuTextureRef VideoFrameTexture::convertOnCpu(const player::VideoFrame& frame)
{
    if (const QImage* converted = ahead_.take(frame))
        return filled(*converted);
    // The helper may still be converting a different picture into its own image at this point,
    // hence the separate buffer.
    return RgbaConversionAhead::convert(frame, converted_) ? filled(converted_) : nullptr;
}

GpuTextureRef VideoFrameTexture::filled(const QImage& image)
{
    GpuTextureRef texture = outputTexture(image.size());
    return texture && texture->upload(image) ? texture : nullptr;
}

GpuTextureRef VideoFrameTexture::outputTexture(QSize size)
{
    constexpr std::size_t kept = 2;
    // A use count of 1 means that only the pool still holds the texture, so refilling it changes
    // no picture on show.
    for (const GpuTextureRef& texture : outputs_)
        if (texture.use_count() == 1 && texture->size() == size)
            return texture;
    GpuTextureRef made = device_->createTexture(size, GpuTexture::Format::Rgba8);
    if (!made)
        return nullptr;
    // Textures of another size, then the oldest, leave the pool; whoever
    // still holds one keeps it.
    std::erase_if(outputs_, [&](const GpuTextureRef& texture) { return texture->size() != size; });
    if (outputs_.size() >= kept)
        outputs_.erase(outputs_.begin());
    outputs_.push_back(made);
    return made;
}

bool VideoFrameTexture::ensureProgram()
{
    if (program_)
        return true;
    // A failed build is remembered, otherwise each new frame would compile and fail again.
    if (programFailed_)
        return false;
    auto program = std::make_unique<QOpenGLShaderProgram>();
    if (!program->addCacheableShaderFromSourceCode(QOpenGLShader::Vertex, vertexSource)
        || !program->addCacheableShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource) || !program->link()) {
        programFailed_ = true;
        return false;
    }
    QOpenGLExtraFunctions* gl = device_->gl();
    gl->glGenTextures(3, planes_);
    for (unsigned texture : planes_) {
        gl->glBindTexture(GL_TEXTURE_2D, texture);
        // The default minifying filter expects mipmaps, and a texture with level 0 alone would
        // then be incomplete and not readable by the shader.
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
    gl->glGenFramebuffers(1, &framebuffer_);
    // A core profile draws only with a vertex array bound, even when the shader reads no
    // attributes.
    gl->glGenVertexArrays(1, &vertexArray_);
    // Stored last, so a non-null program_ also means that the plane textures, framebuffer and
    // vertex array have been generated.
    program_ = std::move(program);
    return true;
}

bool VideoFrameTexture::uploadPlanes(const player::VideoFrame& frame)
{
    const QSize luma(frame.width(), frame.height());
    // Rounded up so that an odd last column or row has chroma too: a width of 1919 gives 960
    // texels, and pixel 1918 reads texel 959.
    const QSize chroma((luma.width() + 1) / 2, (luma.height() + 1) / 2);
    uploadPlane(0, frame.plane(0), frame.stride(0), 1, luma);
    if (frame.layout() == player::PixelLayout::nv12) {
        uploadPlane(1, frame.plane(1), frame.stride(1), 2, chroma);
    } else {
        uploadPlane(1, frame.plane(1), frame.stride(1), 1, chroma);
        uploadPlane(2, frame.plane(2), frame.stride(2), 1, chroma);
    }
    return device_->gl()->glGetError() == GL_NO_ERROR;
}

void VideoFrameTexture::uploadPlane(int index, const uint8_t* data, int stride, int bytesPerPixel, QSize size)
{
    QOpenGLExtraFunctions* gl = device_->gl();
    gl->glBindTexture(GL_TEXTURE_2D, planes_[index]);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL counts the row length in pixels, not bytes: an interleaved chroma row with a stride of
    // 1920 bytes is 960 pixels long. The stride must therefore be a multiple of the pixel size.
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / bytesPerPixel);
    const GLenum format = bytesPerPixel == 1 ? GL_RED : GL_RG;
    // A plane of the size (and kind) allocated last is refilled in place.
    if (planeSizes_[index] == size && planeBytes_[index] == bytesPerPixel) {
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width(), size.height(), format, GL_UNSIGNED_BYTE, data);
    } else {
        // Going from interleaved to separate chroma lands here even at an equal size, because
        // plane 1 changes from two bytes per pixel to one.
        gl->glTexImage2D(GL_TEXTURE_2D, 0, bytesPerPixel == 1 ? GL_R8 : GL_RG8, size.width(), size.height(), 0,
                         format, GL_UNSIGNED_BYTE, data);
        planeSizes_[index] = size;
        planeBytes_[index] = bytesPerPixel;
    }
    // Back to GL's default values, since pixel store settings would otherwise carry over into
    // later uploads in this context.
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

GpuTextureRef VideoFrameTexture::convert(const player::VideoFrame& frame)
{
    const QSize size(frame.width(), frame.height());
    GpuTextureRef output = outputTexture(size);
    if (!output)
        return nullptr;
    QOpenGLExtraFunctions* gl = device_->gl();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, output->id(), 0);
    if (gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        gl->glBindFramebuffer(GL_FRAMEBUFFER, device_->context()->defaultFramebufferObject());
        return nullptr;
    }
    // The shader uses fragment coordinates as texel coordinates, so the viewport has to match the
    // picture, and blending or a scissor left on by other drawing would spoil the output. These
    // settings are not put back, so later drawing must set its own.
    gl->glViewport(0, 0, size.width(), size.height());
    gl->glDisable(GL_BLEND);
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glBindVertexArray(vertexArray_);
    program_->bind();
    const ColourMatrix conversion = matrixFor(frame.isBt709(), frame.isFullRange());
    program_->setUniformValue("lumaPlane", 0);
    program_->setUniformValue("uPlane", 1);
    program_->setUniformValue("vPlane", 2);
    program_->setUniformValue("interleaved", frame.layout() == player::PixelLayout::nv12 ? 1 : 0);
    gl->glUniformMatrix3fv(program_->uniformLocation("matrix"), 1, GL_FALSE, conversion.matrix);
    gl->glUniform3fv(program_->uniformLocation("offset"), 1, conversion.offset);
    for (int unit = 0; unit < 3; ++unit) {
        gl->glActiveTexture(GL_TEXTURE0 + unit);
        gl->glBindTexture(GL_TEXTURE_2D, planes_[unit]);
    }
    gl->glDrawArrays(GL_TRIANGLES, 0, 3);
    // uploadPlane() binds to whichever unit is active, so unit 0 is selected again for the next
    // picture.
    gl->glActiveTexture(GL_TEXTURE0);
    program_->release();
    // Detached so that the framebuffer does not keep the output's storage alive after its last
    // holder lets go.
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    // Qt's default framebuffer may have an id other than 0, so the context is asked for it.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, device_->context()->defaultFramebufferObject());
    return output;
}

} // namespace ostrel
