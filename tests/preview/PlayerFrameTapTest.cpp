// The frame tap on a playing movie under Xvfb: every texture it gives holds
// exactly the picture it took, also the pictures converted ahead while the
// previous one was shown.
#include "preview/PlayerFrameTap.h"

#include "common/EventLoopWait.h"
#include "common/TempDir.h"
#include "preview/MotionBlurSampling.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ostrel {
namespace {

using test::waitUntil;

// The texture's pixels, row 0 first.
QImage texturePixels(const GpuTextureRef& texture)
{
    // Needs a current GL context on this thread, as the test makes one before its first call;
    // without one there is no context to take functions from.
    QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
    GLuint framebuffer = 0;
    // The texture is attached to a throwaway framebuffer because glReadPixels reads from a
    // framebuffer, not from a texture.
    gl->glGenFramebuffers(1, &framebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->id(), 0);
    QImage pixels(texture->size(), QImage::Format_RGBA8888);
    // The pack row length counts pixels, not bytes: a 96 pixel row of RGBA8888 takes 384 bytes,
    // and 384 / 4 gives 96. It makes GL follow the image's own row stride.
    gl->glPixelStorei(GL_PACK_ROW_LENGTH, int(pixels.bytesPerLine() / 4));
    gl->glReadPixels(0, 0, pixels.width(), pixels.height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.bits());
    // Pack state stays with the context, so it goes back to 0 or later readbacks would use this
    // row length.
    gl->glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

TEST(PlayerFrameTap, EveryTextureOfAPlayingMovieHoldsThePictureTaken)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no X display: GL needs Xvfb";
    test::TempDir dir;
    const QString path = dir.file("moving.mp4");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=96x54:r=60:d=3", "-c:v", "libx264",
                            "-pix_fmt", "yuv420p", path});
    ASSERT_TRUE(ffmpeg.waitForFinished(test::hangLimitMs()) && ffmpeg.exitCode() == 0);
    auto opened = player::MediaItem::open(path);
    ASSERT_TRUE(std::holds_alternative<player::MediaItemPtr>(opened));
    player::MediaPlayer player;
    player.setMuted(true);
    player.replaceItem(std::get<player::MediaItemPtr>(opened));
    // The tap needs a decoded picture to give its first texture, so playback waits for one.
    ASSERT_TRUE(waitUntil([&] { return !player.currentFrame().isNull(); }));

    std::shared_ptr<GpuDevice> device = GpuDevice::createOffscreen();
    ASSERT_TRUE(device);
    ASSERT_TRUE(device->makeCurrent());
    {
        // The way the preview takes on a software driver, which converts ahead.
        VideoFrameTexture uploader(device, VideoFrameTexture::Conversion::Cpu);
        PlayerFrameTap tap(&player, uploader);
        player.play();
        int pictures = 0;
        for (int redraw = 0; redraw < 60 && player.rate() > 0; ++redraw) {
            const GpuTextureRef texture = tap.texture();
            ASSERT_TRUE(texture);
            // The picture comes from the tap, not from the player, which may have moved on to a
            // later one since the texture was filled.
            const player::VideoFrame taken = tap.frame();
            const QImage expected = taken.toImage();
            const QImage shown = texturePixels(texture);
            ASSERT_EQ(shown.size(), expected.size());
            // Rows are compared one by one, over the 4 bytes of each visible pixel, so the two
            // images may differ in stride and padding.
            for (int row = 0; row < shown.height(); ++row)
                ASSERT_EQ(std::memcmp(shown.constScanLine(row), expected.constScanLine(row), shown.width() * 4), 0)
                    << "picture at " << taken.seconds() << " s, row " << row;
            ++pictures;
            // Called while the current texture is still held, so the conversion ahead overlaps
            // with a picture in use; the next round's comparison shows whether either was
            // disturbed.
            tap.prepareNext(MotionBlurSampling::frameInterval);
            // The next redraw comes once the player shows another picture.
            waitUntil([&] { return !(player.currentFrame() == taken) || player.rate() == 0; });
        }
        player.pause();
        // Guards against passing on too few comparisons, since the loop also ends when playback
        // stops.
        EXPECT_GE(pictures, 10);
    }
    // The block above ends first, so the tap and the uploader are destroyed while their GL context
    // is still current.
    device->doneCurrent();
}

} // namespace
} // namespace ostrel
