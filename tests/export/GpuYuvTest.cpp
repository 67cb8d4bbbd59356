// The GPU's YUV 4:2:0 planes against the CPU conversion the movie writer
// applies to RGBA pictures (swscale, BT.709, limited range, chroma centred):
// the same frame is composed twice on Mesa under Xvfb, read back once as RGBA
// and once as planes. Skipped without an X display.

#include "export/BandScaler.h"
#include "export/GpuFrameRenderer.h"
#include "export/PlainSceneBuilder.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace ostrel {
namespace {

// A card with rounded corners and a shadow on a gradient, so that the frame
// has smooth ramps, hard edges and anti-aliased rims around the video.
class PaddedCard : public ExportSceneBuilder {
public:
    PaddedCard(QSize canvas, QSize video)
    {
        const float w = float(canvas.width());
        const float h = float(canvas.height());
        u_.canvasSize = {w, h};
        u_.frameCenter = {w / 2, h / 2};
        u_.frameHalfSize = {w * 0.4f, h * 0.4f};
        u_.focus = u_.frameCenter;
        u_.zoom = 1;
        u_.cornerRadius = h * 0.08f;
        u_.shadowOpacity = 0.5f;
        u_.shadowSoftness = h * 0.04f;
        u_.shadowOffset = {0, h * 0.01f};
        u_.bgTop = {0.1f, 0.8f, 0.3f, 1};
        u_.bgBottom = {0.9f, 0.1f, 0.7f, 1};
        u_.bgAngle = 0.7f;
        u_.frameColor = {1, 1, 1, 1};
        u_.cropSize = {1, 1};
        u_.videoSize = {float(video.width()), float(video.height())};
        u_.bgUVScale = {1, 1};
        u_.cornerStyle = 1;
        u_.linearBlend = 1;
    }
    GlCompositor::Sample scene(double, std::optional<double>, std::optional<double>) override { return {u_, {}, 0}; }
    bool motionBlurred(double) const override { return false; }
    GpuTextureRef background() const override { return {}; }

private:
    Uniforms u_;
};

// Saturated noise: every pixel a colour of its own, the hardest case for
// chroma filtering.
VideoImageRef noise(QSize size)
{
    std::shared_ptr<VideoImage> image = VideoImage::allocate(size.width(), size.height());
    unsigned state = 12345;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            std::uint8_t* pixel = image->row(y) + 4 * x;
            for (int c = 0; c < 3; ++c) {
                state = state * 1664525u + 1013904223u;
                pixel[c] = std::uint8_t(state >> 24);
            }
            pixel[3] = 255;
        }
    }
    return image;
}

RenderedFrame composeOnce(GpuFrameRenderer& renderer, const VideoImageRef& video)
{
    OutputFrame frame;
    frame.image = video;
    std::optional<RenderedFrame> picture = renderer.render(frame);
    if (!picture)
        picture = renderer.flush();
    EXPECT_FALSE(renderer.flush()) << "one frame in, one picture out";
    return picture.value_or(RenderedFrame{});
}

struct PlaneDifference {
    int largest = 0;
    double mean = 0;
};

PlaneDifference compare(const std::uint8_t* gpu, int gpuStride, const std::vector<std::uint8_t>& cpu, int width,
                        int height)
{
    PlaneDifference difference;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int d = std::abs(int(gpu[y * gpuStride + x]) - int(cpu[std::size_t(y) * width + x]));
            difference.largest = std::max(difference.largest, d);
            difference.mean += d;
        }
    }
    difference.mean /= double(width) * height;
    return difference;
}

struct Case {
    const char* name;
    QSize canvas;
    bool padded;
};

class GpuYuvTest : public ::testing::TestWithParam<Case> {};

TEST_P(GpuYuvTest, PlanesMatchTheCpuConversion)
{
    if (QGuiApplication::platformName() == "offscreen")
        GTEST_SKIP() << "no X display for GL";
    const Case c = GetParam();
    const QSize canvas = c.canvas;
    const QSize picture(canvas.width() & ~1, canvas.height() & ~1); // what the H.264 writer keeps
    const QSize videoSize = c.padded ? QSize(160, 90) : canvas;
    // A compositor binds its uniform buffers for its whole context: one device each.
    std::shared_ptr<GpuDevice> rgbaDevice = GpuDevice::createOffscreen();
    std::shared_ptr<GpuDevice> yuvDevice = GpuDevice::createOffscreen();
    ASSERT_TRUE(rgbaDevice && yuvDevice);
    auto scenes = [&](GlCompositor&) -> std::unique_ptr<ExportSceneBuilder> {
        if (c.padded)
            return std::make_unique<PaddedCard>(canvas, videoSize);
        return std::make_unique<PlainSceneBuilder>(canvas, videoSize, false);
    };
    auto rgbaRenderer = GpuFrameRenderer::create(rgbaDevice, canvas, 30, scenes);
    auto yuvRenderer = GpuFrameRenderer::create(yuvDevice, ExportRenderSize{canvas, videoSize, picture}, 30, scenes,
                                                GpuFrameRenderer::PlaneConversion::OnGpu);
    ASSERT_TRUE(rgbaRenderer && yuvRenderer);
    ASSERT_TRUE(yuvRenderer->makesYuv());
    const VideoImageRef video = noise(videoSize);
    const RenderedFrame rgba = composeOnce(*rgbaRenderer, video);
    const RenderedFrame yuv = composeOnce(*yuvRenderer, video);
    rgbaRenderer.reset();
    yuvRenderer.reset();
    ASSERT_TRUE(rgba.image && rgba.bottomUp);
    ASSERT_TRUE(yuv.yuv);
    ASSERT_EQ(yuv.yuv->width(), picture.width());
    ASSERT_EQ(yuv.yuv->height(), picture.height());

    // swscale's conversion of the RGBA read-back's top-left picture, in one
    // band (the writer's parallel bands each filter chroma up to their own edge).
    const int w = picture.width(), h = picture.height();
    std::vector<std::uint8_t> y(std::size_t(w) * h), cb(std::size_t(w / 2) * (h / 2)), cr(cb.size());
    auto scaler = BandScaler::create(w, h, AV_PIX_FMT_RGBA, AV_PIX_FMT_YUV420P, 1);
    ASSERT_TRUE(scaler);
    const VideoImage& image = *rgba.image;
    const std::uint8_t* source[4] = {image.row(image.height() - 1), nullptr, nullptr, nullptr};
    const int sourceStride[4] = {-image.stride(), 0, 0, 0};
    std::uint8_t* const target[4] = {y.data(), cb.data(), cr.data(), nullptr};
    const int targetStride[4] = {w, w / 2, w / 2, 0};
    BandScaler::Colour colour;
    colour.targetMatrix = SWS_CS_ITU709;
    colour.targetFullRange = false;
    scaler->convert(source, sourceStride, target, targetStride, colour);

    const PlaneDifference luma = compare(yuv.yuv->plane(0), yuv.yuv->stride(0), y, w, h);
    const PlaneDifference blue = compare(yuv.yuv->plane(1), yuv.yuv->stride(1), cb, w / 2, h / 2);
    const PlaneDifference red = compare(yuv.yuv->plane(2), yuv.yuv->stride(2), cr, w / 2, h / 2);
    // Rounding apart (fixed point on the CPU, floats and 8-bit filter
    // weights on the GPU), the same values.
    EXPECT_LE(luma.largest, 1) << c.name;
    EXPECT_LE(blue.largest, 1) << c.name;
    EXPECT_LE(red.largest, 1) << c.name;
    EXPECT_LT(luma.mean, 0.1) << c.name;
    EXPECT_LT(blue.mean, 0.2) << c.name;
    EXPECT_LT(red.mean, 0.2) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Pictures, GpuYuvTest,
                         ::testing::Values(Case{"noise filling the canvas", {320, 180}, false},
                                           Case{"padded card, width not a multiple of 8", {322, 182}, true},
                                           Case{"odd canvas, last column and row dropped", {321, 181}, false}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::to_string(info.index); });

} // namespace
} // namespace ostrel
