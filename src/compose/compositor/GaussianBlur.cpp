#include "compose/compositor/GaussianBlur.h"

#include "compose/compositor/ShaderLibrary.h"

#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

constexpr int maximumLevels = 8;
constexpr int kernelReach = 9; // texels a pass reads on either side, with margin

QSize halved(QSize size)
{
    return {std::max(1, (size.width() + 1) / 2), std::max(1, (size.height() + 1) / 2)};
}

QRect scaledDown(QRect region, int factor, QSize bounds)
{
    const int left = region.left() / factor;
    const int top = region.top() / factor;
    const int right = (region.right() + factor) / factor;
    const int bottom = (region.bottom() + factor) / factor;
    return QRect(QPoint(left, top), QPoint(right, bottom)).intersected(QRect(QPoint(0, 0), bounds));
}

} // namespace

int GaussianBlur::levelsFor(float sigma, QSize sourceSize)
{
    int levels = sigma > 3.0f ? int(std::floor(std::log2(sigma / 1.5f))) : 1;
    levels = std::clamp(levels, 1, maximumLevels);
    while (levels > 1 && std::min(sourceSize.width(), sourceSize.height()) >> levels < 2)
        --levels;
    return levels;
}

float GaussianBlur::levelSigma(float sigma, int levels)
{
    // Each halving averages 2 × 2 texels, a variance of 1/4 texel² at its
    // level; in source pixels the halvings add (4^L − 1) / 12.
    const double scale = std::ldexp(1.0, levels);
    const double added = (scale * scale - 1.0) / 12.0;
    return float(std::sqrt(std::max(double(sigma) * sigma - added, 0.0)) / scale);
}

GaussianBlur::Kernel GaussianBlur::kernelFor(float levelSigma)
{
    Kernel kernel;
    if (levelSigma < 0.2f)
        return kernel;
    double weight[9];
    double total = 0;
    for (int k = 0; k <= 8; ++k) {
        weight[k] = std::exp(-double(k) * k / (2.0 * double(levelSigma) * levelSigma));
        total += k == 0 ? weight[k] : 2 * weight[k];
    }
    kernel.centerWeight = float(weight[0] / total);
    for (int pair = 0; pair < 4; ++pair) {
        const int a = 1 + 2 * pair;
        const int b = a + 1;
        const double sum = weight[a] + weight[b];
        kernel.pairWeights[pair] = float(sum / total);
        kernel.pairOffsets[pair] = sum > 0 ? float((a * weight[a] + b * weight[b]) / sum) : float(a);
    }
    return kernel;
}

GaussianBlur::GaussianBlur(GpuDevice& device, ShaderLibrary& shaders) : device_(device), shaders_(shaders) {}

GaussianBlur::~GaussianBlur() = default;

bool GaussianBlur::prepare(QSize size, GpuTexture::Format format, int levels)
{
    if (size == sourceSize_ && format == format_ && levels == levelCount_)
        return true;
    levelCount_ = levels;
    levels_.clear();
    sourceSize_ = size;
    format_ = format;
    // One texture per step (a quartering, or a halving when one level is
    // left), then the partner of the last for the two directions.
    QSize levelSize = size;
    for (int k = 0; k < levels; k += levels - k >= 2 ? 2 : 1) {
        levelSize = halved(levelSize);
        if (levels - k >= 2)
            levelSize = halved(levelSize);
        levels_.push_back(GpuRenderTexture::create(device_, levelSize, format));
    }
    steps_ = int(levels_.size());
    levels_.push_back(GpuRenderTexture::create(device_, levelSize, format));
    const bool complete = std::all_of(levels_.begin(), levels_.end(), [](const auto& level) { return level != nullptr; });
    if (!complete) {
        levels_.clear();
        sourceSize_ = {};
        levelCount_ = 0;
    }
    return complete;
}

void GaussianBlur::pass(GpuRenderTexture& into, const GpuTexture& from, QRect region)
{
    QOpenGLExtraFunctions* gl = device_.gl();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, into.target().framebuffer);
    gl->glViewport(0, 0, into.size().width(), into.size().height());
    if (region.isValid()) {
        gl->glEnable(GL_SCISSOR_TEST);
        gl->glScissor(region.x(), region.y(), region.width(), region.height());
    } else {
        gl->glDisable(GL_SCISSOR_TEST);
    }
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, from.id());
    gl->glDrawArrays(GL_TRIANGLES, 0, 3);
    gl->glDisable(GL_SCISSOR_TEST);
}

const GpuTextureRef& GaussianBlur::run(const GpuTexture& source, float sigma, QRect region)
{
    const int levels = levelsFor(sigma, source.size());
    if (!prepare(source.size(), source.format(), levels))
        return none_;
    QOpenGLShaderProgram* halve = shaders_.program(QStringLiteral("plain_vertex"), QStringLiteral("downsample_fragment"));
    QOpenGLShaderProgram* quarter = shaders_.program(QStringLiteral("plain_vertex"), QStringLiteral("downsample4_fragment"));
    QOpenGLShaderProgram* gaussian = shaders_.program(QStringLiteral("plain_vertex"), QStringLiteral("gaussian_fragment"));
    if (!halve || !quarter || !gaussian)
        return none_;

    QOpenGLExtraFunctions* gl = device_.gl();
    gl->glDisable(GL_BLEND);
    // The region grows by what the passes read around it.
    const int margin = kernelReach << levels;
    const QRect sourceRegion = region.isValid() ? region.adjusted(-margin, -margin, margin, margin) : QRect();

    const GpuTexture* from = &source;
    int level = 0;
    for (int step = 0; step < steps_; ++step) {
        const bool quartering = levels - level >= 2;
        level += quartering ? 2 : 1;
        QOpenGLShaderProgram* program = quartering ? quarter : halve;
        GpuRenderTexture& into = *levels_[step];
        program->bind();
        program->setUniformValue("sourceTexel", QVector2D(1.0f / from->width(), 1.0f / from->height()));
        pass(into, *from, sourceRegion.isValid() ? scaledDown(sourceRegion, 1 << level, into.size()) : QRect());
        from = into.texture().get();
    }

    const Kernel kernel = kernelFor(levelSigma(sigma, levels));
    GpuRenderTexture& result = *levels_[steps_ - 1];
    GpuRenderTexture& partner = *levels_[steps_];
    const QRect levelRegion = sourceRegion.isValid() ? scaledDown(sourceRegion, 1 << levels, result.size()) : QRect();
    gaussian->bind();
    gaussian->setUniformValue("sourceTexel", QVector2D(1.0f / result.size().width(), 1.0f / result.size().height()));
    gaussian->setUniformValue("centerWeight", kernel.centerWeight);
    gaussian->setUniformValue("pairWeights", QVector4D(kernel.pairWeights[0], kernel.pairWeights[1],
                                                       kernel.pairWeights[2], kernel.pairWeights[3]));
    gaussian->setUniformValue("pairOffsets", QVector4D(kernel.pairOffsets[0], kernel.pairOffsets[1],
                                                       kernel.pairOffsets[2], kernel.pairOffsets[3]));
    gaussian->setUniformValue("direction", QVector2D(1, 0));
    pass(partner, *result.texture(), levelRegion);
    gaussian->setUniformValue("direction", QVector2D(0, 1));
    pass(result, *partner.texture(), levelRegion);
    return result.texture();
}

} // namespace ostrel
