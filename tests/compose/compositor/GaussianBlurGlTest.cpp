// The blur's one-pass forms for small regions (the reductions at once, both
// directions of the Gaussian at once) against the pass-by-pass form.

#include "compose/support/GlTestSupport.h"

#include "compose/compositor/GaussianBlur.h"
#include "compose/compositor/ShaderLibrary.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <cstdlib>

namespace ostrel::test {
namespace {

class GaussianBlurGlTest : public GlTest {
protected:
    static QImage readTexture(const GpuTexture& texture)
    {
        QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
        GLuint framebuffer = 0;
        gl->glGenFramebuffers(1, &framebuffer);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.id(), 0);
        QImage image(texture.size(), QImage::Format_RGBA8888_Premultiplied);
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl->glReadPixels(0, 0, texture.width(), texture.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
        gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl->glDeleteFramebuffers(1, &framebuffer);
        return image; // GL rows: bottom-up
    }
};

// A size that does not divide by the reduction leaves partial texels along
// the last row and column: regions clear of them still take the one pass,
// a region that reaches them the steps, and both match the whole blur.
TEST_F(GaussianBlurGlTest, SmallRegionsInOnePassMatchThePassByPassBlur)
{
    QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
    GLuint vertexArray = 0; // the passes draw their triangle from the vertex index alone
    gl->glGenVertexArrays(1, &vertexArray);
    gl->glBindVertexArray(vertexArray);
    const struct {
        QSize size;
        std::vector<QRect> regions;
    } sources[] = {
        {{512, 256}, {QRect(96, 64, 80, 40), QRect(360, 150, 60, 60)}},
        {{516, 262}, {QRect(96, 64, 80, 40), QRect(360, 150, 60, 60)}},
        {{516, 262}, {QRect(96, 64, 80, 40), QRect(470, 220, 46, 42)}},
    };
    for (const auto& case_ : sources) {
        SCOPED_TRACE(testing::Message() << case_.size.width() << "x" << case_.size.height() << ", "
                                        << case_.regions.back().x());
        QImage pattern(case_.size, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < pattern.height(); ++y)
            for (int x = 0; x < pattern.width(); ++x)
                pattern.setPixel(x, y, ((x / 64) + (y / 64)) % 2 ? qRgb(250, 200, 30) : qRgb(10, 60, x / 3));
        // A ramp along the last columns and rows, where a partial texel's
        // mean depends on which source pixels it takes.
        for (int y = 0; y < pattern.height(); ++y)
            for (int x = pattern.width() - 12; x < pattern.width(); ++x)
                pattern.setPixel(x, y, qRgb(20 * (x % 12), 255 - 20 * (x % 12), 90));
        for (int y = pattern.height() - 12; y < pattern.height(); ++y)
            for (int x = 0; x < pattern.width(); ++x)
                pattern.setPixel(x, y, qRgb(90, 20 * (y % 12), 255 - 20 * (y % 12)));
        const GpuTextureRef source = device().createTexture(pattern);
        ShaderLibrary shaders;
        GaussianBlur blur(device(), shaders);
        const float sigma = 14; // three halvings: a quartering and a halving, pass by pass
        ASSERT_EQ(GaussianBlur::levelsFor(sigma, source->size()), 3);

        const QImage whole = readTexture(*blur.run(*source, sigma));
        const QImage parts = readTexture(*blur.run(*source, sigma, case_.regions));
        ASSERT_EQ(whole.size(), parts.size());
        for (const QRect& region : case_.regions) {
            const QRect level = QRect(region.topLeft() / 8, region.bottomRight() / 8).intersected(whole.rect());
            int largest = 0;
            for (int y = level.top(); y <= level.bottom(); ++y)
                for (int x = level.left(); x <= level.right(); ++x)
                    for (int shift : {0, 8, 16}) {
                        const int a = int(whole.pixel(x, y) >> shift & 0xff), b = int(parts.pixel(x, y) >> shift & 0xff);
                        largest = std::max(largest, std::abs(a - b));
                    }
            EXPECT_LE(largest, 1) << region.x() << "," << region.y();
        }
        // Not flat: the blocks still show through the blur.
        EXPECT_GT(std::abs(int(qRed(whole.pixel(4, 4))) - int(qRed(whole.pixel(12, 4)))), 40);
    }
    gl->glBindVertexArray(0);
    gl->glDeleteVertexArrays(1, &vertexArray);
}

} // namespace
} // namespace ostrel::test
