// The picture uploader under Xvfb: textures are filled again only once no one
// else holds them, so a picture still on screen never changes under its
// holder, and each texture shows the picture it was last given; the CPU way
// and the GL pass turn the same YUV picture into the same pixels, the exact
// matrix values, whichever way the driver makes the preview take.
#include "preview/VideoFrameTexture.h"

#include "common/ExactYuvColour.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <gtest/gtest.h>

#include <random>
#include <vector>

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

// A noise picture in 4:2:0, as three planes or as NV12, tagged with its matrix and range.
struct NoiseFrame {
    int width;
    int height;
    bool bt709;
    bool fullRange;
    bool interleaved;
};

player::VideoFrame noiseFrame(const NoiseFrame& c, unsigned seed = 0)
{
    AVFrame* frame = av_frame_alloc();
    frame->format = c.interleaved ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
    frame->width = c.width;
    frame->height = c.height;
    frame->colorspace = c.bt709 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
    frame->color_range = c.fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    std::shared_ptr<const AVFrame> owned(frame, [](const AVFrame* gone) {
        AVFrame* freed = const_cast<AVFrame*>(gone);
        av_frame_free(&freed);
    });
    if (av_frame_get_buffer(frame, 0) < 0)
        return {};
    std::mt19937 noise(unsigned(c.width * 131 + c.height) + seed);
    const int chromaRows = (c.height + 1) / 2;
    for (int plane = 0; plane < (c.interleaved ? 2 : 3); ++plane)
        for (int row = 0; row < (plane ? chromaRows : c.height); ++row)
            for (int x = 0; x < frame->linesize[plane]; ++x)
                frame->data[plane][row * frame->linesize[plane] + x] = uint8_t(noise() & 0xff);
    return player::VideoFrame(std::move(owned), 0, 1.0 / 30);
}

// Y, Cb and Cr of one pixel of a 4:2:0 picture.
void yuvAt(const player::VideoFrame& frame, int x, int y, int yuv[3])
{
    yuv[0] = frame.plane(0)[y * frame.stride(0) + x];
    if (frame.layout() == player::PixelLayout::nv12) {
        const uint8_t* pair = frame.plane(1) + (y / 2) * frame.stride(1) + (x / 2) * 2;
        yuv[1] = pair[0];
        yuv[2] = pair[1];
        return;
    }
    yuv[1] = frame.plane(1)[(y / 2) * frame.stride(1) + x / 2];
    yuv[2] = frame.plane(2)[(y / 2) * frame.stride(2) + x / 2];
}

// The texture's RGBA texels, row 0 first, read through a framebuffer.
std::vector<uint8_t> texels(const GpuTextureRef& texture)
{
    QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
    GLuint framebuffer = 0;
    gl->glGenFramebuffers(1, &framebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->id(), 0);
    std::vector<uint8_t> pixels(std::size_t(texture->size().width()) * texture->size().height() * 4);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl->glReadPixels(0, 0, texture->size().width(), texture->size().height(), GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

QColor firstTexel(const GpuTextureRef& texture)
{
    const std::vector<uint8_t> pixels = texels(texture);
    return QColor(pixels[0], pixels[1], pixels[2]);
}

// An offscreen GL context, current for the whole test: the uploaders a test
// makes go before it is let go.
class VideoFrameTextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "no X display: GL needs Xvfb";
        device_ = GpuDevice::createOffscreen();
        ASSERT_TRUE(device_);
        ASSERT_TRUE(device_->makeCurrent());
    }
    void TearDown() override
    {
        if (device_)
            device_->doneCurrent();
    }

    std::shared_ptr<GpuDevice> device_;
};

TEST_F(VideoFrameTextureTest, RefillsOnlyTexturesNobodyElseHolds)
{
    VideoFrameTexture uploader(device_);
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

TEST_F(VideoFrameTextureTest, CpuWayAndGlPassGiveTheExactMatrixValues)
{
    VideoFrameTexture cpu(device_, VideoFrameTexture::Conversion::Cpu);
    VideoFrameTexture gpu(device_, VideoFrameTexture::Conversion::Gpu);
    const NoiseFrame cases[] = {
        {64, 36, true, false, false}, {37, 23, true, true, false}, {48, 30, false, false, false},
        {31, 17, false, true, false}, {40, 22, true, false, true},
    };
    for (const NoiseFrame& c : cases) {
        const player::VideoFrame frame = noiseFrame(c);
        ASSERT_FALSE(frame.isNull());
        const GpuTextureRef onCpu = cpu.upload(frame);
        const GpuTextureRef onGpu = gpu.upload(frame);
        ASSERT_TRUE(onCpu && onGpu);
        const std::vector<uint8_t> cpuPixels = texels(onCpu);
        const std::vector<uint8_t> gpuPixels = texels(onGpu);
        const std::string label = std::to_string(c.width) + "x" + std::to_string(c.height)
            + (c.bt709 ? " BT.709" : " BT.601") + (c.fullRange ? " full" : " video")
            + (c.interleaved ? " NV12" : " planes");
        // Both ways round the same value; only float arithmetic near a
        // tie may tip the GL pass the other way.
        ::test::ColourErrorTally cpuTally;
        ::test::ColourErrorTally gpuTally;
        int apart = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                int yuv[3];
                yuvAt(frame, x, y, yuv);
                const ::test::ExactRgb exact = ::test::exactRgbOfYuv(yuv[0], yuv[1], yuv[2], c.bt709, c.fullRange);
                const std::size_t at = (std::size_t(y) * c.width + x) * 4;
                ASSERT_LE(cpuTally.add(&cpuPixels[at], exact), 0.5 + 1e-3) << label << " at " << x << "," << y;
                ASSERT_LE(gpuTally.add(&gpuPixels[at], exact), 0.5 + 1e-2) << label << " at " << x << "," << y;
                for (int channel = 0; channel < 3; ++channel) {
                    ASSERT_LE(std::abs(int(cpuPixels[at + channel]) - int(gpuPixels[at + channel])), 1) << label;
                    apart += cpuPixels[at + channel] != gpuPixels[at + channel];
                }
                ASSERT_EQ(cpuPixels[at + 3], 255);
                ASSERT_EQ(gpuPixels[at + 3], 255);
            }
        }
        EXPECT_LE(apart, c.width * c.height * 3 / 100) << label;
    }
}

TEST_F(VideoFrameTextureTest, PictureConvertedAheadUploadsAsItsOwnConversion)
{
    VideoFrameTexture ahead(device_, VideoFrameTexture::Conversion::Cpu);
    VideoFrameTexture inPlace(device_, VideoFrameTexture::Conversion::Cpu);
    const NoiseFrame shape{64, 36, true, false, false};
    std::vector<player::VideoFrame> frames;
    for (unsigned seed = 1; seed <= 4; ++seed)
        frames.push_back(noiseFrame(shape, seed));
    const auto same = [&](const player::VideoFrame& frame, const GpuTextureRef& texture) {
        return texture && texels(texture) == texels(inPlace.upload(frame));
    };
    GpuTextureRef shown = ahead.upload(frames[0]);
    EXPECT_TRUE(same(frames[0], shown));
    // The next picture is converted meanwhile, then uploaded, while the
    // one shown keeps its texture.
    ahead.prepare(frames[1]);
    GpuTextureRef next = ahead.upload(frames[1]);
    EXPECT_TRUE(same(frames[1], next));
    EXPECT_TRUE(same(frames[0], shown));
    // A guess that turns out wrong: the picture shown instead is converted as it comes.
    shown.reset();
    ahead.prepare(frames[2]);
    GpuTextureRef other = ahead.upload(frames[3]);
    EXPECT_TRUE(same(frames[3], other));
    next.reset();
    EXPECT_TRUE(same(frames[2], ahead.upload(frames[2])));
}

} // namespace
} // namespace ostrel
