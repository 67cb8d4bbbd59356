// The encoder end to end: a file FFmpeg reads back with the right codec,
// size, frame count and rate, colour tags, bit rate and pixels.

#include "MediaFixtures.h"
#include "common/TempDir.h"
#include "export/ExportError.h"
#include "export/ExportMovieWriter.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include <vector>

namespace ostrel {
namespace {

// Rows are packed without padding, so callers pass width * 4 as the stride.
std::vector<std::uint8_t> solid(int width, int height, std::array<std::uint8_t, 4> rgba)
{
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        std::copy(rgba.begin(), rgba.end(), pixels.begin() + i);
    return pixels;
}

// An export of width × height at fps into path, H.264 in MPEG-4 unless the
// test changes it.
ExportMovieSettings movieSettings(const QString& path, int width, int height, int fps)
{
    ExportMovieSettings settings;
    settings.path = path;
    settings.width = width;
    settings.height = height;
    settings.fps = fps;
    return settings;
}

TEST(MovieWriterTest, H264OnAGridHasTheRightRateTagsAndBitRate)
{
    test::TempDir dir;
    // Odd sides are trimmed for 4:2:0.
    ExportMovieSettings settings = movieSettings(dir.file("grid.mp4"), 161, 91, 30);
    settings.bitrate = 400000;
    const auto red = solid(161, 91, {230, 20, 20, 255});
    {
        // The writer lives in a block of its own, so it is finished and destroyed before the file
        // is read back.
        ExportMovieWriter writer(settings);
        // The last picture starts at 59/30 s and lasts one frame, which makes the 2.0 s expected
        // below.
        for (int i = 0; i < 60; ++i)
            writer.write(red.data(), 161 * 4, i / 30.0);
        writer.finish();
    }
    const test::MediaProbe probe = test::probe(settings.path);
    ASSERT_TRUE(probe.video);
    EXPECT_EQ(probe.video->codec, "h264");
    // The rows passed in keep their stride of 161 * 4 bytes; only the encoded picture loses its
    // last column and row.
    EXPECT_EQ(probe.video->width, 160);
    EXPECT_EQ(probe.video->height, 90);
    EXPECT_EQ(probe.video->packets, 60);
    EXPECT_DOUBLE_EQ(probe.video->averageFrameRate, 30.0);
    EXPECT_NEAR(probe.durationSeconds, 2.0, 0.01);
    EXPECT_EQ(probe.video->colourPrimaries, AVCOL_PRI_BT709);
    EXPECT_EQ(probe.video->colourTransfer, AVCOL_TRC_BT709);
    EXPECT_EQ(probe.video->colourMatrix, AVCOL_SPC_BT709);
    EXPECT_EQ(probe.video->chromaLocation, AVCHROMA_LOC_CENTER); // where the conversions put chroma
    EXPECT_GT(probe.video->bitRate, 0);
    // The limit leaves half as much again over the 400000 asked for, as an encoder meets its
    // target only roughly.
    EXPECT_LT(probe.video->bitRate, 600000);

    const auto frames = test::decodeVideo(settings.path);
    ASSERT_EQ(frames.size(), 60u);
    const QColor pixel = frames[30].second.pixelColor(80, 45);
    EXPECT_NEAR(pixel.red(), 230, 6);
    EXPECT_NEAR(pixel.green(), 20, 6);
    EXPECT_NEAR(pixel.blue(), 20, 6);
}

// Planes converted elsewhere (the GPU's) go to the encoder as they are: a
// BT.709 limited-range red, padded rows and all; a picture of another size
// is refused.
TEST(MovieWriterTest, H264TakesReadyPlanes)
{
    test::TempDir dir;
    const ExportMovieSettings settings = movieSettings(dir.file("planes.mp4"), 64, 36, 30);
    const int stride = 80;
    // U and V share their rows. Luma fills 36 rows of 80 bytes, so U starts at 2880 and V at 2920,
    // and each chroma row holds 32 bytes of U, a gap of 8, 32 bytes of V and another gap of 8.
    // With 18 chroma rows the buffer needs 54 rows in all.
    YuvPicture::Planes planes;
    planes.offset[1] = std::size_t(stride) * 36;
    planes.offset[2] = planes.offset[1] + 40;
    planes.stride[0] = planes.stride[1] = planes.stride[2] = stride;
    auto picture = [&](int width, int height) {
        AVBufferRef* buffer = av_buffer_alloc(std::size_t(stride) * 54);
        // Full red in limited range gives Y = 16 + 219 × 0.2126, about 63. U comes to about 102,
        // and V reaches the top of its range at 240.
        std::fill_n(buffer->data, planes.offset[1], std::uint8_t(63)); // Y of BT.709 red
        for (int row = 0; row < 18; ++row) {
            std::fill_n(buffer->data + planes.offset[1] + std::size_t(row) * stride, 32, std::uint8_t(102));
            std::fill_n(buffer->data + planes.offset[2] + std::size_t(row) * stride, 32, std::uint8_t(240));
        }
        return std::make_shared<const YuvPicture>(buffer, width, height, planes);
    };
    {
        ExportMovieWriter writer(settings);
        ASSERT_TRUE(writer.takesYuv420());
        for (int i = 0; i < 10; ++i)
            writer.write(picture(64, 36), i / 30.0);
        // The refused picture must leave the writer usable: finish still works afterwards, and the
        // file holds just the ten pictures written before.
        EXPECT_THROW(writer.write(picture(62, 36), 1.0), ExportFailure);
        writer.finish();
    }
    const auto frames = test::decodeVideo(settings.path);
    ASSERT_EQ(frames.size(), 10u);
    const QColor pixel = frames[5].second.pixelColor(32, 18);
    EXPECT_NEAR(pixel.red(), 255, 6);
    EXPECT_NEAR(pixel.green(), 0, 6);
    EXPECT_NEAR(pixel.blue(), 0, 6);

    ExportMovieSettings prores = settings;
    prores.path = dir.file("alpha.mov");
    prores.codec = ExportCodec::ProRes4444;
    prores.fileType = ExportFileType::Mov;
    // ProRes 4444 keeps alpha and full chroma, which 4:2:0 planes cannot carry, so such an export
    // has to be given RGBA.
    EXPECT_FALSE(ExportMovieWriter(prores).takesYuv420());
}

TEST(MovieWriterTest, UnevenTimesAreKeptAndNeverRepeat)
{
    test::TempDir dir;
    ExportMovieSettings settings = movieSettings(dir.file("uneven.mov"), 64, 64, 60);
    settings.fileType = ExportFileType::Mov;
    const auto grey = solid(64, 64, {128, 128, 128, 255});
    {
        ExportMovieWriter writer(settings);
        // The second 0.5 repeats a time already used, and 0.51 follows closely enough to show that
        // moving the repeat does not push later pictures along.
        for (double t : {0.0, 0.5, 0.5, 0.51, 1.0})
            writer.write(grey.data(), 64 * 4, t);
        writer.finish();
    }
    const test::MediaProbe probe = test::probe(settings.path);
    ASSERT_TRUE(probe.video);
    ASSERT_EQ(probe.video->packetTimes.size(), 5u);
    // The repeated time moves on by 1/600 s, the smallest step here, while 0.51 stays at 306/600
    // and so still comes after it.
    const std::vector<double> expected{0.0, 0.5, 0.5 + 1.0 / 600, 0.51, 1.0};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(probe.video->packetTimes[i], expected[i], 1e-6);
    // The last picture has no successor to end it, so it lasts one frame at the set 60 fps.
    EXPECT_NEAR(probe.durationSeconds, 1.0 + 1.0 / 60, 0.002);
}

// A recording's pictures come at uneven times, with long holds: the H.264
// track lasts from the first picture to the end of the last one, as the
// movie does (reordered frames would date the track's end by earlier ones).
TEST(MovieWriterTest, H264AtUnevenTimesLastsToTheEndOfTheLastPicture)
{
    test::TempDir dir;
    const ExportMovieSettings settings = movieSettings(dir.file("uneven.mp4"), 64, 64, 30);
    std::vector<double> times;
    for (int i = 0; i < 40; ++i)
        times.push_back(i / 30.0);
    // After 40 pictures on the 30 fps grid come uneven gaps. The last picture starts one frame
    // before 3.0 s, so the track should end at exactly 3.0.
    for (double t : {1.5, 1.52, 1.9, 1.95, 2.0, 2.4, 2.45, 2.9, 3.0 - 1.0 / 30})
        times.push_back(t);
    {
        ExportMovieWriter writer(settings);
        for (std::size_t i = 0; i < times.size(); ++i) {
            // Each picture gets its own grey, as 37 shares no factor with 256: 0, 37, 74 and so
            // on, wrapping from 222 to 3. The encoder therefore never sees two equal pictures in a
            // row.
            const auto level = std::uint8_t(i * 37 % 256);
            const auto picture = solid(64, 64, {level, level, level, 255});
            writer.write(picture.data(), 64 * 4, times[i]);
        }
        writer.finish();
    }
    const test::MediaProbe probe = test::probe(settings.path);
    ASSERT_TRUE(probe.video);
    EXPECT_EQ(probe.video->packets, int(times.size()));
    // The track's own length and the whole movie's are checked separately, since one can be wrong
    // while the other is right.
    EXPECT_NEAR(probe.video->durationSeconds, 3.0, 0.002);
    EXPECT_NEAR(probe.durationSeconds, 3.0, 0.002);
}

TEST(MovieWriterTest, ProResKeepsAlpha)
{
    test::TempDir dir;
    ExportMovieSettings settings = movieSettings(dir.file("alpha.mov"), 64, 48, 30);
    settings.fileType = ExportFileType::Mov;
    settings.codec = ExportCodec::ProRes4444;
    // Transparent, with an opaque green square in the middle.
    auto pixels = solid(64, 48, {0, 0, 0, 0});
    // The square covers x 24 to 39 and y 16 to 31, so the pixel read at (32, 24) lies well inside
    // it and (1, 1) well outside, away from edges that compression may blur.
    for (int y = 16; y < 32; ++y)
        for (int x = 24; x < 40; ++x) {
            std::uint8_t* p = pixels.data() + (y * 64 + x) * 4;
            p[1] = 200;
            p[3] = 255;
        }
    {
        ExportMovieWriter writer(settings);
        for (int i = 0; i < 3; ++i)
            writer.write(pixels.data(), 64 * 4, i / 30.0);
        writer.finish();
    }
    const test::MediaProbe probe = test::probe(settings.path);
    ASSERT_TRUE(probe.video);
    EXPECT_EQ(probe.video->codec, "prores");
    // Only the start of the name is compared, which leaves the bit depth open but insists on an
    // alpha plane and full-size chroma.
    EXPECT_TRUE(probe.video->pixelFormat.startsWith("yuva444p")) << probe.video->pixelFormat.toStdString();
    const auto frames = test::decodeVideo(settings.path);
    ASSERT_EQ(frames.size(), 3u);
    // ProRes is lossy, so alpha and colour are given a small margin instead of exact values.
    EXPECT_LT(frames[0].second.pixelColor(1, 1).alpha(), 5);
    const QColor centre = frames[0].second.pixelColor(32, 24);
    EXPECT_GT(centre.alpha(), 250);
    EXPECT_NEAR(centre.green(), 200, 8);
}

} // namespace
} // namespace ostrel
