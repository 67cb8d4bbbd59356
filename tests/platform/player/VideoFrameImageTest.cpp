// A decoded frame turned into an image (copied frames, the preview's
// fallback) against its matrix worked out in doubles: every sample within a
// level, and no tone pushed one way.

#include "common/ExactYuvColour.h"
#include "platform/media/FfmpegHandles.h"
#include "platform/media/player/VideoFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ostrel::player {
namespace {

// One flat colour per frame, so chroma upsampling has nothing to blend and every pixel has the
// same expected value.
struct FlatFrame {
    int y, u, v;
    int height;  // 1080 rows read as BT.709 when untagged, 480 as BT.601
};

std::shared_ptr<const AVFrame> flatFrame(const FlatFrame& c)
{
    // av_frame_free() wants the address of a pointer; the deleter passes its own copy. The
    // shared_ptr also frees the frame on the early return below.
    std::shared_ptr<AVFrame> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 32;
    frame->height = c.height;
    frame->color_range = AVCOL_RANGE_MPEG;
    // Allocates the planes from the format and size, which therefore have to be set first. Rows
    // may be padded, hence the steps by linesize.
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    for (int row = 0; row < c.height; ++row)
        std::fill_n(frame->data[0] + row * frame->linesize[0], 32, uint8_t(c.y));
    // 4:2:0 halves the chroma planes both ways: 16 samples by 540 rows for a 1080-row frame.
    for (int row = 0; row < c.height / 2; ++row) {
        std::fill_n(frame->data[1] + row * frame->linesize[1], 16, uint8_t(c.u));
        std::fill_n(frame->data[2] + row * frame->linesize[2], 16, uint8_t(c.v));
    }
    return frame;
}

TEST(VideoFrameImage, GivesTheMatrixValuesOfTheFramesTag)
{
    const FlatFrame frames[] = {{126, 128, 128, 1080}, {235, 128, 128, 1080}, {43, 139, 120, 1080},
                                {190, 117, 137, 1080}, {145, 54, 34, 1080},   {210, 124, 133, 1080},
                                {126, 128, 128, 480},  {81, 90, 240, 480},    {200, 110, 140, 480}};
    ::test::ColourErrorTally tally;
    for (const FlatFrame& c : frames) {
        // The frame sets a colour range but no matrix, so the height decides: 1080 passes true
        // here, 480 false.
        const ::test::ExactRgb exact = ::test::exactRgbOfYuv(c.y, c.u, c.v, c.height >= 720);
        const QImage image = VideoFrame(flatFrame(c), 0, 0).toImage();
        ASSERT_EQ(image.height(), c.height);
        // An odd step visits even and odd rows alike.
        for (int row = 0; row < image.height(); row += 7) {
            const uchar* line = image.constScanLine(row);
            for (int x = 0; x < image.width(); ++x)
                ASSERT_LT(tally.add(line + x * 4, exact), 1.0)
                    << "Y " << c.y << " U " << c.u << " V " << c.v << " rows " << c.height;
        }
    }
    // A lean of half a level would pass each check above; the signed mean per channel shows it.
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_LT(std::abs(tally.meanSigned(channel)), 0.25) << "channel " << channel;
}

}  // namespace
}  // namespace ostrel::player
