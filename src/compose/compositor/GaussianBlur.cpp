/*
 * Blurs a texture with full-target triangles: reduction passes shrink the source through a chain
 * of working textures, then a Gaussian runs at the smallest size. run() picks the number of
 * halvings, has prepare() make textures to match, and gives the kernel only the sigma that the
 * halvings have not already added. The last two textures share one size, so that the Gaussian can
 * read one while it writes the other. Region lists are kept in source pixels and scaled to each
 * pass's texture; an empty list stands for the whole texture.
 */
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
// Reduced-level texels up to which a region counts as small (see run()).
constexpr double smallRegionArea = 16384;

// Rounds up, so that an odd side keeps its last row or column: 5 becomes 3, and 1 stays 1.
QSize halved(QSize size)
{
    return {std::max(1, (size.width() + 1) / 2), std::max(1, (size.height() + 1) / 2)};
}

// QRect's right and bottom are inclusive, and the result reaches one texel past the one holding
// the last pixel. Columns 8 to 15 at factor 4 give texels 2 to 4, though pixel 15 lies in texel 3.
// The clip to bounds also removes the negative coordinates that a margin can bring.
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
    // Leaves a sigma of about 1.5 to 3 texels for the last pass: 12 gives log2(8) = 3 halvings,
    // while 3 or less gives one.
    int levels = sigma > 3.0f ? int(std::floor(std::log2(sigma / 1.5f))) : 1;
    levels = std::clamp(levels, 1, maximumLevels);
    // Stops before the shorter side shrinks below 2 texels: a side of 10 allows 2 halvings, since
    // 10 >> 3 is 1.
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
    // Variances add, so the halvings' share is subtracted before scaling down: sigma 12 at 3
    // levels gives sqrt(144 - 5.25) / 8, about 1.47 texels. When the halvings already blur more
    // than was asked, the rest is 0 and kernelFor() returns a plain copy.
    return float(std::sqrt(std::max(double(sigma) * sigma - added, 0.0)) / scale);
}

GaussianBlur::Kernel GaussianBlur::kernelFor(float levelSigma)
{
    Kernel kernel;
    // The default kernel has centre weight 1 and no pairs, so the pass copies; this also keeps a
    // zero sigma out of the division below.
    if (levelSigma < 0.2f)
        return kernel;
    double weight[9];
    double total = 0;
    for (int k = 0; k <= 8; ++k) {
        weight[k] = std::exp(-double(k) * k / (2.0 * double(levelSigma) * levelSigma));
        // Each weight but the centre counts twice, once per side, so the 17 taps sum to 1.
        total += k == 0 ? weight[k] : 2 * weight[k];
    }
    kernel.centerWeight = float(weight[0] / total);
    // A bilinear read between two texels returns both, weighted by its position. For a levelSigma
    // of 1 the weights at 1 and 2 are 0.607 and 0.135, so one read at offset 1.18 with weight
    // 0.296 replaces two.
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

// Remaking the textures destroys the one an earlier run() returned by reference.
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
    // Five levels make three steps: quarter, quarter, halve. A 1920 × 1080 source then gets 480 ×
    // 270, 120 × 68 and 60 × 34, plus a 60 × 34 partner.
    for (int k = 0; k < levels; k += levels - k >= 2 ? 2 : 1) {
        levelSize = halved(levelSize);
        if (levels - k >= 2)
            levelSize = halved(levelSize);
        levels_.push_back(GpuRenderTexture::create(device_, levelSize, format));
    }
    steps_ = int(levels_.size());
    levels_.push_back(GpuRenderTexture::create(device_, levelSize, format));
    const bool complete = std::all_of(levels_.begin(), levels_.end(), [](const auto& level) { return level != nullptr; });
    // Forgetting the size makes the next call try again instead of taking the early return with no
    // textures.
    if (!complete) {
        levels_.clear();
        sourceSize_ = {};
        levelCount_ = 0;
    }
    return complete;
}

// The caller binds the program and sets its uniforms first, and into must not own the texture
// being read. The framebuffer, viewport and texture unit 0 stay changed afterwards, and the
// scissor test is left off.
void GaussianBlur::pass(GpuRenderTexture& into, const GpuTexture& from, const std::vector<QRect>& regions)
{
    QOpenGLExtraFunctions* gl = device_.gl();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, into.target().framebuffer);
    gl->glViewport(0, 0, into.size().width(), into.size().height());
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, from.id());
    if (regions.empty()) {
        gl->glDisable(GL_SCISSOR_TEST);
        gl->glDrawArrays(GL_TRIANGLES, 0, 3);
        return;
    }
    gl->glEnable(GL_SCISSOR_TEST);
    for (const QRect& region : regions) {
        gl->glScissor(region.x(), region.y(), region.width(), region.height());
        gl->glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    gl->glDisable(GL_SCISSOR_TEST);
}

const GpuTextureRef& GaussianBlur::run(const GpuTexture& source, float sigma, QRect region)
{
    // An invalid region becomes an empty list, which means the whole source; a list holding only
    // invalid rectangles would draw nothing.
    return region.isValid() ? run(source, sigma, std::vector<QRect>{region}) : run(source, sigma, std::vector<QRect>{});
}

const GpuTextureRef& GaussianBlur::run(const GpuTexture& source, float sigma, const std::vector<QRect>& regions)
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
    // Passes must overwrite what a kept texture holds from earlier runs. Blending is not turned
    // back on here.
    gl->glDisable(GL_BLEND);
    // Each region grows by what the passes read around it; at each level
    // the regions are scaled down, and those that come to overlap merged.
    const int margin = kernelReach << levels;
    // With 3 levels the margin is 9 << 3 = 72 source pixels, or 9 texels of the smallest texture.
    // Kernel taps reach 8 texels, so texels near a drawn edge that read undrawn neighbours stay
    // within the margin.
    std::vector<QRect> sourceRegions;
    for (const QRect& region : regions)
        if (region.isValid())
            sourceRegions.push_back(region.adjusted(-margin, -margin, margin, margin));
    const bool limited = !regions.empty();
    if (limited && sourceRegions.empty())
        return levels_[steps_ - 1]->texture();
    auto regionsAt = [&](int factor, QSize bounds) {
        std::vector<QRect> scaled;
        for (const QRect& region : sourceRegions) {
            QRect cut = scaledDown(region, factor, bounds);
            for (auto it = scaled.begin(); it != scaled.end();) {
                if (it->intersects(cut)) {
                    cut |= *it;
                    it = scaled.erase(it);
                } else {
                    ++it;
                }
            }
            if (!cut.isEmpty())
                scaled.push_back(cut);
        }
        return scaled;
    };

    // On a software renderer every pass that reads the one before waits for
    // it, which costs more than the reads of a small region: there the
    // reductions run as one pass when the size divides evenly (the same
    // means), and the two directions of the Gaussian as one.
    auto area = [](const std::vector<QRect>& rects) {
        double total = 0;
        for (const QRect& rect : rects)
            total += double(rect.width()) * rect.height();
        return total;
    };
    const int factor = 1 << levels;
    const GpuTexture* from = &source;
    int level = 0;
    QOpenGLShaderProgram* box = steps_ > 1 && limited && source.width() % factor == 0 && source.height() % factor == 0
        ? shaders_.program(QStringLiteral("plain_vertex"), QStringLiteral("downsample_box_fragment"))
        : nullptr;
    // The area is measured in texels of the smallest texture, where the output is written. Setting
    // level to levels makes the loop below skip every step.
    if (box && area(regionsAt(factor, levels_[steps_ - 1]->size())) <= smallRegionArea) {
        GpuRenderTexture& into = *levels_[steps_ - 1];
        box->bind();
        box->setUniformValue("sourceTexel", QVector2D(1.0f / from->width(), 1.0f / from->height()));
        box->setUniformValue("taps", factor / 2);
        pass(into, *from, regionsAt(factor, into.size()));
        from = into.texture().get();
        level = levels;
    }
    for (int step = level == levels ? steps_ : 0; step < steps_; ++step) {
        const bool quartering = levels - level >= 2;
        level += quartering ? 2 : 1;
        QOpenGLShaderProgram* program = quartering ? quarter : halve;
        GpuRenderTexture& into = *levels_[step];
        program->bind();
        program->setUniformValue("sourceTexel", QVector2D(1.0f / from->width(), 1.0f / from->height()));
        const std::vector<QRect> parts = limited ? regionsAt(1 << level, into.size()) : std::vector<QRect>{};
        // pass() takes an empty list as the whole texture, so a limited run with nothing left
        // after clipping must skip the call.
        if (!limited || !parts.empty())
            pass(into, *from, parts);
        from = into.texture().get();
    }

    const Kernel kernel = kernelFor(levelSigma(sigma, levels));
    GpuRenderTexture& result = *levels_[steps_ - 1];
    GpuRenderTexture& partner = *levels_[steps_];
    const std::vector<QRect> levelRegions = limited ? regionsAt(1 << levels, result.size()) : std::vector<QRect>{};
    if (limited && levelRegions.empty())
        return result.texture();
    QOpenGLShaderProgram* gaussian2d = limited && area(levelRegions) <= smallRegionArea
        ? shaders_.program(QStringLiteral("plain_vertex"), QStringLiteral("gaussian2d_fragment"))
        : nullptr;
    // Both programs take the same kernel uniforms, so the setup below serves either; without the
    // combined program the two-pass route still works.
    if (gaussian2d)
        gaussian = gaussian2d;
    gaussian->bind();
    gaussian->setUniformValue("sourceTexel", QVector2D(1.0f / result.size().width(), 1.0f / result.size().height()));
    gaussian->setUniformValue("centerWeight", kernel.centerWeight);
    gaussian->setUniformValue("pairWeights", QVector4D(kernel.pairWeights[0], kernel.pairWeights[1],
                                                       kernel.pairWeights[2], kernel.pairWeights[3]));
    gaussian->setUniformValue("pairOffsets", QVector4D(kernel.pairOffsets[0], kernel.pairOffsets[1],
                                                       kernel.pairOffsets[2], kernel.pairOffsets[3]));
    if (gaussian2d) {
        pass(partner, *result.texture(), levelRegions);
        // One pass ends in the partner, two passes end back in result, so which texture is
        // returned depends on the route taken.
        return partner.texture();
    }
    gaussian->setUniformValue("direction", QVector2D(1, 0));
    pass(partner, *result.texture(), levelRegions);
    gaussian->setUniformValue("direction", QVector2D(0, 1));
    pass(result, *partner.texture(), levelRegions);
    return result.texture();
}

} // namespace ostrel
