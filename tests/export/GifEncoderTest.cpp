// GIF output read back block by block: the loop block, one delay and one
// colour table per frame, replacement of an existing file, failures and
// cancellation.

#include "MediaFixtures.h"
#include "common/TempDir.h"
#include "export/ExportError.h"
#include "export/GifEncoder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// What parseGif gathers in file order. The loop count stays empty without a NETSCAPE2.0 block, so
// a GIF that plays once differs from one whose count is 0.
struct GifBlocks {
    bool valid = false;
    bool globalColourTable = false;
    std::optional<int> loopCount;
    std::vector<int> delays;             // centiseconds, one per graphic control block
    std::vector<bool> localColourTables; // one per image
};

// Steps from block to block by their stated sizes and decodes no pixels. valid is set only on
// reaching the trailer byte 0x3B; an unknown block or the end of the bytes stops the walk with
// valid false, though what was gathered until then is still returned.
GifBlocks parseGif(const QByteArray& bytes)
{
    GifBlocks gif;
    // Reads past the end give 0, so a truncated file cannot index outside the array.
    auto at = [&](qsizetype i) { return i < bytes.size() ? quint8(bytes[i]) : 0; };
    if (!bytes.startsWith("GIF89a"))
        return gif;
    // The 6-byte signature and two 16-bit sizes come first, so the packed flags are byte 10 and
    // the blocks (or the global table) begin at 13.
    qsizetype i = 10;
    const int packed = at(i);
    gif.globalColourTable = packed & 0x80;
    i = 13;
    // The low three bits n stand for 2^(n+1) colours of 3 bytes: n = 7 skips 256 colours, 768
    // bytes.
    if (gif.globalColourTable)
        i += 3 * (1 << ((packed & 7) + 1));
    // Each sub-block is a length byte and that many bytes, hence the + 1; a zero length ends the
    // chain and the last ++i steps over it. i must be on a length byte when this is called.
    auto skipSubBlocks = [&] {
        while (i < bytes.size() && at(i) != 0)
            i += at(i) + 1;
        ++i;
    };
    while (i < bytes.size()) {
        const int block = at(i);
        if (block == 0x3B) {
            gif.valid = true;
            break;
        }
        if (block == 0x21) {
            const int label = at(i + 1);
            // After 21 F9 come the length and the flags, then the delay, low byte first: 2C 01
            // reads as 44 + 256 = 300 centiseconds.
            if (label == 0xF9)
                gif.delays.push_back(at(i + 4) | (at(i + 5) << 8));
            // The 11-letter name starts behind its length byte; a length and an id byte follow it,
            // which puts the count at 16 and 17.
            if (label == 0xFF && bytes.mid(i + 3, 11) == "NETSCAPE2.0")
                gif.loopCount = at(i + 16) | (at(i + 17) << 8);
            i += 2;
            skipSubBlocks();
        } else if (block == 0x2C) {
            const int imagePacked = at(i + 9);
            gif.localColourTables.push_back(imagePacked & 0x80);
            // The image descriptor is 10 bytes with its introducer; a local table, if flagged,
            // lies between it and the pixel data.
            i += 10;
            if (imagePacked & 0x80)
                i += 3 * (1 << ((imagePacked & 7) + 1));
            ++i; // LZW minimum code size
            skipSubBlocks();
        } else {
            break;
        }
    }
    return gif;
}

// 3 seconds at 10 frames per second make 30 images of 10 centiseconds each; a loop count of 0
// means endless repetition.
TEST(GifEncoderTest, LoopsForeverWithAColourTablePerFrame)
{
    test::TempDir dir;
    const QString movie = dir.file("movie.mp4");
    ASSERT_TRUE(test::makeColourMovie(movie, {"red", "blue", "green"}, 48, 32, 10, 3.0));
    const QString gifPath = dir.file("out.gif");
    dir.write("out.gif", "old contents");
    ASSERT_TRUE(videoToGif(movie, gifPath, 10, {}));
    const GifBlocks gif = parseGif(test::readAll(gifPath));
    ASSERT_TRUE(gif.valid);
    ASSERT_TRUE(gif.loopCount);
    EXPECT_EQ(*gif.loopCount, 0);
    EXPECT_FALSE(gif.globalColourTable);
    EXPECT_EQ(gif.localColourTables, std::vector<bool>(30, true));
    ASSERT_EQ(gif.delays.size(), 30u);
    for (int delay : gif.delays)
        EXPECT_EQ(delay, 10);

    // The block checks say nothing of the pixels, so the file is also decoded; the loose colour
    // limits leave room for the lossy movie and the palette.
    const auto frames = test::decodeVideo(gifPath);
    ASSERT_FALSE(frames.empty());
    const QColor first = frames.front().second.pixelColor(10, 10);
    EXPECT_GT(first.red(), 200);
    EXPECT_LT(first.blue(), 60);
    EXPECT_EQ(frames.front().second.size(), QSize(48, 32));
}

// Zero and negative rates must behave like 1 frame per second, giving a delay of 100 centiseconds.
TEST(GifEncoderTest, LowFrameRatesLastOneSecond)
{
    test::TempDir dir;
    const QString movie = dir.file("movie.mp4");
    ASSERT_TRUE(test::makeColourMovie(movie, {"red"}, 16, 16, 2, 2.0));
    for (int fps : {1, 0, -3}) {
        const QString gifPath = dir.file(QString("slow%1.gif").arg(fps));
        ASSERT_TRUE(videoToGif(movie, gifPath, fps, {}));
        const GifBlocks gif = parseGif(test::readAll(gifPath));
        ASSERT_FALSE(gif.delays.empty());
        EXPECT_EQ(gif.delays.front(), 100) << fps;
    }
}

// A recording of an idle screen, or an export with a pause, has frames
// further apart than the GIF's rate: each keeps its time.
TEST(GifEncoderTest, FramesFurtherApartKeepTheirTimes)
{
    test::TempDir dir;
    const QString movie = dir.file("gaps.mp4");
    // Of the pictures at 0, 0.1 … 1.9 s the filter keeps 0 to 0.4 and 1.5, six in all. The step
    // from 0.4 to 1.5 is the 110 expected below; vfr keeps ffmpeg from filling the gap with
    // repeats.
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x32:rate=10:duration=2", "-vf",
                                 "select='not(between(t,0.45,1.45))*lt(t,1.55)'", "-fps_mode", "vfr", "-c:v",
                                 "libx264", "-pix_fmt", "yuv420p", movie}));
    const QString gifPath = dir.file("gaps.gif");
    ASSERT_TRUE(videoToGif(movie, gifPath, 10, {}));
    const GifBlocks gif = parseGif(test::readAll(gifPath));
    EXPECT_EQ(gif.delays, (std::vector<int>{10, 10, 10, 10, 110, 10}))
        << "the frame before the gap lasts until the next one; the last one frame";
}

// An input without pictures returns false, while cancelling throws. After all three attempts the
// old bytes must be there and no second .gif beside them.
TEST(GifEncoderTest, FailuresLeaveTheOldFile)
{
    test::TempDir dir;
    const QString gifPath = dir.file("keep.gif");
    dir.write("keep.gif", "old");
    // Not a movie at all.
    const QString text = dir.write("notes.mp4", "plain text");
    EXPECT_FALSE(videoToGif(text, gifPath, 10, {}));
    // A movie with sound and no picture.
    const QString audio = dir.file("sound.m4a");
    ASSERT_TRUE(test::makeBeepAudio(audio, 1.0, {0.2}));
    EXPECT_FALSE(videoToGif(audio, gifPath, 10, {}));
    // Cancelled before the first frame.
    const QString movie = dir.file("movie.mp4");
    ASSERT_TRUE(test::makeColourMovie(movie, {"red"}, 16, 16, 10, 1.0));
    CancelToken cancel;
    cancel.cancel();
    EXPECT_THROW(videoToGif(movie, gifPath, 10, cancel), ExportCancelled);
    EXPECT_EQ(test::readAll(gifPath), "old");
    EXPECT_EQ(QDir(dir.path()).entryList({"*.gif"}, QDir::Files), QStringList{"keep.gif"});
}

TEST(GifEncoderTest, DamagedPicturesMidMovieFailTheGifAndKeepTheOldFile)
{
    test::TempDir dir;
    const QString movie = dir.file("movie.mp4");
    ASSERT_TRUE(test::makeColourMovie(movie, {"red", "blue"}, 64, 64, 10, 4.0));
    // Damage the second half of the picture data, leaving the index (moov,
    // written after the pictures) intact: the movie opens, its first frames
    // decode, then the decoder rejects what follows.
    QFile file(movie);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype mdat = bytes.indexOf("mdat");
    const qsizetype moov = bytes.indexOf("moov");
    ASSERT_GT(mdat, 0);
    ASSERT_GT(moov, mdat) << "the fixture writes its index after the pictures";
    // Spoiling every seventh byte is enough to break the coded pictures. The loop ends 4 bytes
    // before the "moov" tag because the box's size field sits there, and the index must stay
    // readable.
    for (qsizetype i = (mdat + moov) / 2; i < moov - 4; i += 7)
        bytes[i] = char(0xFF);
    file.seek(0);
    file.write(bytes);
    file.close();

    const QString gifPath = dir.write("keep.gif", "old");
    // Neither true nor false is acceptable here: a return of any kind reaches ADD_FAILURE, and
    // only an ExportFailure with the reading message passes.
    try {
        videoToGif(movie, gifPath, 10, {});
        ADD_FAILURE() << "a damaged movie made a GIF";
    } catch (const ExportFailure& failure) {
        EXPECT_TRUE(failure.message().startsWith("Could not read the recording. (")) << failure.message().toStdString();
    }
    EXPECT_EQ(test::readAll(gifPath), "old");
    EXPECT_EQ(QDir(dir.path()).entryList({"*.gif"}, QDir::Files), QStringList{"keep.gif"});
}

} // namespace
} // namespace ostrel
