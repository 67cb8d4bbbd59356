/*
 * Sets up one offscreen GL device and compositor for a test suite and renders small canvases with
 * them into images the CPU can compare. Setup failures are stored as a text instead of raised, and
 * each test's SetUp() turns that text into a skip. Tests therefore reach the device and compositor
 * only after both exist and the context is current.
 */
#include "compose/support/GlTestSupport.h"

#include <QGuiApplication>

namespace ostrel::test {

Uniforms cardOnGradient()
{
    Uniforms u;
    u.canvasSize = {64, 36};
    u.frameCenter = {32, 18};
    u.frameHalfSize = {24, 12};
    u.focus = {32, 18};
    u.zoom = 1;
    u.cornerRadius = 6;
    u.shadowOpacity = 0.5f;
    u.shadowSoftness = 3;
    u.shadowOffset = {0, 2};
    u.shadowTint = {0, 0, 0, 0};
    u.bgTop = {0.2f, 0.4f, 0.8f, 1};
    u.bgBottom = {0.9f, 0.5f, 0.2f, 1};
    u.frameColor = {1, 1, 1, 1};
    u.cropSize = {1, 1};
    u.videoSize = {64, 36};
    u.bgUVScale = {1, 1};
    u.linearBlend = 1;
    return u;
}

std::shared_ptr<GpuDevice> GlTest::device_;
std::unique_ptr<GlCompositor> GlTest::compositor_;
QString GlTest::skipReason_;

void GlTest::SetUpTestSuite()
{
    if (compositor_)
        return;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        skipReason_ = QStringLiteral("no X display (DISPLAY unset): GL composition tests need Xvfb");
        return;
    }
    device_ = GpuDevice::createOffscreen();
    if (!device_) {
        skipReason_ = QStringLiteral("no OpenGL 3.3 core context on this display");
        return;
    }
    compositor_ = GlCompositor::create(device_);
    if (!compositor_)
        skipReason_ = QStringLiteral("the compositor's programs did not build");
}

void GlTest::TearDownTestSuite()
{
    // Released while the application (and its display connection) lives.
    if (device_)
        device_->makeCurrent();
    // The compositor goes before the device, while the context made current above can still take
    // the release of its GL objects.
    compositor_.reset();
    device_.reset();
}

void GlTest::SetUp()
{
    if (!compositor_)
        GTEST_SKIP() << skipReason_.toStdString();
    // Repeated for each test, since a test may leave another context current or none.
    ASSERT_TRUE(device_->makeCurrent());
}

GpuTextureRef GlTest::solidTexture(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return device_->createTexture(image);
}

QImage GlTest::renderFrame(const Uniforms& uniforms, const std::vector<OverlayDraw>& overlays,
                           const GpuTextureRef& video, const GpuTextureRef& background, float videoBlurSigma)
{
    // The target takes its size from the uniforms, with fractions cut off. If it cannot be created
    // the caller gets a null image.
    const QSize size(int(uniforms.canvasSize.x), int(uniforms.canvasSize.y));
    auto target = GpuFramebuffer::create(size);
    if (!target)
        return {};
    compositor_->render(target->target(), video, background, videoBlurSigma, uniforms, overlays);
    compositor_->finish();
    return target->readBack();
}

} // namespace ostrel::test
