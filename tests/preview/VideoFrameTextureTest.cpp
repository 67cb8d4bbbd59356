// The picture uploader under Xvfb: textures are filled again only once no one
// else holds them, so a picture still on screen never changes under its
// holder, and each texture shows the picture it was last given.
#include "preview/VideoFrameTexture.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

namespace ostrel {
namespace {

player::VideoFrame solidRgbaFrame(QColor colour, int width = 8, int height = 4)
{
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_RGBA;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame, 0) < 0)
        return {};
    for (int y = 0; y < height; ++y) {
        uint8_t* row = frame->data[0] + y * frame->linesize[0];
        for (int x = 0; x < width; ++x) {
            row[4 * x] = uint8_t(colour.red());
            row[4 * x + 1] = uint8_t(colour.green());
            row[4 * x + 2] = uint8_t(colour.blue());
            row[4 * x + 3] = 255;
        }
    }
    std::shared_ptr<const AVFrame> owned(frame, [](const AVFrame* gone) {
        AVFrame* freed = const_cast<AVFrame*>(gone);
        av_frame_free(&freed);
    });
    return player::VideoFrame(std::move(owned), 0, 1.0 / 30);
}

// The texture's top-left texel, read through a framebuffer.
QColor firstTexel(const GpuTextureRef& texture)
{
    QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
    GLuint framebuffer = 0;
    gl->glGenFramebuffers(1, &framebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->id(), 0);
    uint8_t pixel[4] = {};
    gl->glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glDeleteFramebuffers(1, &framebuffer);
    return QColor(pixel[0], pixel[1], pixel[2]);
}

TEST(VideoFrameTexture, RefillsOnlyTexturesNobodyElseHolds)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no X display: GL needs Xvfb";
    std::shared_ptr<GpuDevice> device = GpuDevice::createOffscreen();
    ASSERT_TRUE(device);
    ASSERT_TRUE(device->makeCurrent());
    {
        VideoFrameTexture uploader(device);
        const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);

        GpuTextureRef shown = uploader.upload(solidRgbaFrame(red));
        ASSERT_TRUE(shown);
        const unsigned first = shown->id();
        // The next picture uploads while the last one is still shown.
        GpuTextureRef next = uploader.upload(solidRgbaFrame(green));
        ASSERT_TRUE(next);
        EXPECT_NE(next->id(), first);
        EXPECT_EQ(firstTexel(shown), red);
        EXPECT_EQ(firstTexel(next), green);

        // Once let go, the first texture takes the following picture; the one
        // still held keeps its own.
        shown.reset();
        GpuTextureRef third = uploader.upload(solidRgbaFrame(blue));
        ASSERT_TRUE(third);
        EXPECT_EQ(third->id(), first);
        EXPECT_EQ(firstTexel(third), blue);
        EXPECT_EQ(firstTexel(next), green);

        // A picture of another size gets a texture of its size.
        next.reset();
        third.reset();
        GpuTextureRef larger = uploader.upload(solidRgbaFrame(red, 16, 8));
        ASSERT_TRUE(larger);
        EXPECT_EQ(larger->size(), QSize(16, 8));
        EXPECT_EQ(firstTexel(larger), red);
    }
    device->doneCurrent();
}

} // namespace
} // namespace ostrel
