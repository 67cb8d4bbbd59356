/*
 * Works out the byte layout of the packed planes, then fills a texture of that shape in two draws,
 * one for luma and one for chroma. create() does the work that can fail: it checks the size,
 * builds both shader variants and makes the target. convert() then only sets state and draws, and
 * expects the context to be current already.
 */
#include "compose/compositor/Yuv420Packer.h"

#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>

namespace ostrel {

namespace {

const QString vertex = QStringLiteral("plain_vertex");
const QString fragment = QStringLiteral("yuv420_fragment");

QByteArray variant(bool chroma)
{
    return QByteArray("#define CHROMA ") + (chroma ? "1" : "0") + "\n";
}

} // namespace

std::optional<Yuv420Packer::Layout> Yuv420Packer::layoutFor(QSize picture)
{
    if (picture.isEmpty() || picture.width() % 2 || picture.height() % 2)
        return std::nullopt;
    // A chroma half-row takes whole texels (4 bytes each); a luma row is two halves.
    const int halfTexels = (picture.width() / 2 + 3) / 4;
    // A 10 × 4 picture has halfTexels = (5 + 3) / 4 = 2, so the texture is 4 × 6 texels and a row
    // takes 16 bytes for 10 luma samples. Cb starts at 16 · 4 = 64, Cr at 64 + 8 = 72, and the
    // whole is 96 bytes. Readers must step by rowBytes, not by the picture's width.
    Layout layout;
    layout.picture = picture;
    layout.texels = QSize(2 * halfTexels, picture.height() + picture.height() / 2);
    layout.rowBytes = 4 * layout.texels.width();
    layout.chromaOffset = std::size_t(layout.rowBytes) * picture.height();
    layout.crOffset = layout.chromaOffset + std::size_t(4) * halfTexels;
    layout.bytes = std::size_t(layout.rowBytes) * layout.texels.height();
    return layout;
}

std::unique_ptr<Yuv420Packer> Yuv420Packer::create(GpuDevice& device, QSize picture)
{
    const std::optional<Layout> layout = layoutFor(picture);
    if (!layout || !device.makeCurrent())
        return nullptr;
    std::unique_ptr<Yuv420Packer> packer(new Yuv420Packer(device, *layout));
    // Both variants are built now and stay in the library, so a shader that does not compile shows
    // up here and not in the middle of convert().
    if (!packer->shaders_.program(vertex, fragment, variant(false))
        || !packer->shaders_.program(vertex, fragment, variant(true)))
        return nullptr;
    packer->texture_ = GpuRenderTexture::create(device, layout->texels, GpuTexture::Format::Rgba8);
    if (!packer->texture_)
        return nullptr;
    QOpenGLExtraFunctions* gl = device.gl();
    gl->glGenSamplers(1, &packer->sampler_);
    gl->glSamplerParameteri(packer->sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glSamplerParameteri(packer->sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glSamplerParameteri(packer->sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glSamplerParameteri(packer->sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glGenVertexArrays(1, &packer->vertexArray_);
    return packer;
}

Yuv420Packer::~Yuv420Packer()
{
    if (!device_.makeCurrent())
        return;
    QOpenGLExtraFunctions* gl = device_.gl();
    gl->glDeleteSamplers(1, &sampler_);
    gl->glDeleteVertexArrays(1, &vertexArray_);
}

void Yuv420Packer::convert(unsigned sourceTexture, QSize sourceSize)
{
    QOpenGLExtraFunctions* gl = device_.gl();
    const RenderTarget into = texture_->target();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, into.framebuffer);
    gl->glViewport(0, 0, into.size.width(), into.size.height());
    // The draws write plane bytes, not colours to be layered, so blending with the target's old
    // contents would corrupt them.
    gl->glDisable(GL_BLEND);
    // A core profile refuses to draw without a bound vertex array, even though no attributes are
    // set up.
    gl->glBindVertexArray(vertexArray_);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, sourceTexture);
    gl->glBindSampler(0, sampler_);
    gl->glEnable(GL_SCISSOR_TEST);
    const int lumaRows = layout_.picture.height();
    for (const bool chroma : {false, true}) {
        QOpenGLShaderProgram* program = shaders_.program(vertex, fragment, variant(chroma));
        program->bind();
        program->setUniformValue("sourceSize", QVector2D(float(sourceSize.width()), float(sourceSize.height())));
        program->setUniformValue("pictureWidth", layout_.picture.width());
        program->setUniformValue("lumaRows", lumaRows);
        program->setUniformValue("chromaTexels", layout_.texels.width() / 2);
        // The scissor splits the target by rows: luma below lumaRows, chroma from there up.
        // Without it the second draw could overwrite the first.
        if (chroma)
            gl->glScissor(0, lumaRows, into.size.width(), into.size.height() - lumaRows);
        else
            gl->glScissor(0, 0, into.size.width(), lumaRows);
        gl->glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    gl->glDisable(GL_SCISSOR_TEST);
    // A bound sampler overrides the texture's own parameters, so it is taken off unit 0 for
    // whoever draws next.
    gl->glBindSampler(0, 0);
}

} // namespace ostrel
