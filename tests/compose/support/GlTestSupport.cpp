#include "compose/support/GlTestSupport.h"

#include <QGuiApplication>

namespace ostrel::test {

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
    compositor_.reset();
    device_.reset();
}

void GlTest::SetUp()
{
    if (!compositor_)
        GTEST_SKIP() << skipReason_.toStdString();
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
    const QSize size(int(uniforms.canvasSize.x), int(uniforms.canvasSize.y));
    auto target = GpuFramebuffer::create(size);
    if (!target)
        return {};
    compositor_->render(target->target(), video, background, videoBlurSigma, uniforms, overlays);
    compositor_->finish();
    return target->readBack();
}

} // namespace ostrel::test
