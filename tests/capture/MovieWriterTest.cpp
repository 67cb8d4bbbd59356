// The H.264 movie writer: pictures in, a movie FFmpeg reads back as written.

#include "capture/KilledChild.h"
#include "capture/MovieProbe.h"
#include "capture/TmpfsMount.h"
#include "common/TempDir.h"

#include "platform/media/EncoderSpeed.h"
#include "platform/media/MovieWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using namespace ostrel;
using namespace ostrel::media;
using ostrel::test::MovieProbe;

namespace {

using Picture = std::vector<uint32_t>;  // BGRX, rows packed

Picture halves(int width, int height, uint32_t left, uint32_t right)
{
    Picture picture(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture[size_t(y) * width + x] = x < width / 2 ? left : right;
    }
    return picture;
}

Picture noise(int width, int height, std::mt19937& random)
{
    Picture picture(size_t(width) * height);
    for (auto& pixel : picture)
        pixel = random();
    return picture;
}

// Submits a picture, waiting for a free buffer (tests want every frame).
void submitWaiting(MovieWriter& writer, int64_t index, const Picture& picture, int width)
{
    MovieWriter::Buffer* buffer = nullptr;
    while (!(buffer = writer.acquire())) {
        if (writer.failureText())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(writer.fill(buffer, reinterpret_cast<const uint8_t*>(picture.data()), width * 4));
    writer.submit(buffer, index);
}

bool encodedNear(uint32_t actual, uint32_t expected)
{
    return test::coloursNear(actual, expected, 12);
}

MovieSettings settings(int width, int height)
{
    MovieSettings result;
    result.width = width;
    result.height = height;
    return result;
}

TEST(MovieWriter, WritesEveryFrameAtItsTimeWithEditingFriendlySettings)
{
    test::TempDir dir;
    const QString path = dir.file("movie.mov");
    auto writer = MovieWriter::create(path.toStdString(), settings(320, 240), {}, nullptr);
    ASSERT_TRUE(writer);
    const Picture picture = halves(320, 240, 0xff0000, 0x0000ff);
    for (int64_t i = 0; i < 150; ++i) {
        // A gap at 100..104: the picture at 105 shows after five missed ticks.
        submitWaiting(*writer, i < 100 ? i : i + 5, picture, 320);
    }
    EXPECT_TRUE(writer->finish());
    EXPECT_TRUE(writer->finish());  // again: the same answer
    EXPECT_EQ(writer->framesWritten(), 150);
    EXPECT_FALSE(writer->failureText());

    auto probe = MovieProbe::read(path, {{80, 120}, {240, 120}}, {0, -1});
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.codec, "h264");
    EXPECT_EQ(probe.width, 320);
    EXPECT_EQ(probe.height, 240);
    EXPECT_EQ(probe.colorPrimaries, 1);  // BT.709
    EXPECT_EQ(probe.colorTransfer, 1);
    EXPECT_EQ(probe.colorSpace, 1);
    ASSERT_EQ(probe.frames.size(), 150u);
    EXPECT_NEAR(probe.frames[99].seconds, 99 / 60.0, 1e-3);
    EXPECT_NEAR(probe.frames[100].seconds, 105 / 60.0, 1e-3);
    int sinceKey = 0;
    for (const auto& frame : probe.frames) {
        sinceKey = frame.keyframe ? 0 : sinceKey + 1;
        EXPECT_LT(sinceKey, 60 + 6) << "a keyframe at least every second";
    }
    for (const auto& colours : probe.samples) {
        ASSERT_EQ(colours.size(), 2u);
        EXPECT_TRUE(encodedNear(colours[0], 0xff0000)) << std::hex << colours[0];
        EXPECT_TRUE(encodedNear(colours[1], 0x0000ff)) << std::hex << colours[1];
    }
}

// A starved encoder, a still screen or dropped pictures: however few
// pictures come, a key frame (and with it a fragment on disk) comes at least
// every second of recording time.
TEST(MovieWriter, KeyFramesFollowRecordingTimeWhenPicturesAreFew)
{
    test::TempDir dir;
    for (const int every : {6, 25}) { // 10 and 2.4 pictures a second
        SCOPED_TRACE(every);
        const QString path = dir.file(QStringLiteral("sparse %1.mov").arg(every));
        auto writer = MovieWriter::create(path.toStdString(), settings(160, 120), {}, nullptr);
        ASSERT_TRUE(writer);
        std::mt19937 random(every);
        for (int64_t index = 0; index < 6 * 60; index += every)
            submitWaiting(*writer, index, noise(160, 120, random), 160);
        ASSERT_TRUE(writer->finish());

        const auto probe = MovieProbe::read(path);
        ASSERT_TRUE(probe.opened);
        ASSERT_FALSE(probe.frames.empty());
        EXPECT_TRUE(probe.frames.front().keyframe);
        double lastKey = 0;
        for (const auto& frame : probe.frames) {
            EXPECT_LE(frame.seconds - lastKey, 1.0 + every / 60.0 + 1e-3) << "at " << frame.seconds << " s";
            if (frame.keyframe)
                lastKey = frame.seconds;
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_GE(file.readAll().count("moof"), 5) << "a fragment begins at each key frame";
    }
}

// Pictures coming faster than the encoder takes them (a busy machine): while
// the queue stays full it changes to its cheaper preset rather than leave the
// capture to drop pictures, and the movie still holds every picture, in
// order and right, each key frame with the parameter sets it needs. At ten
// pictures a second it sheds after five pictures in a row behind: a loaded
// machine that lets the queue run low for a moment now and then still gets
// there.
TEST(MovieWriter, ShedsEncoderCostWhileItFallsBehind)
{
    test::TempDir dir;
    const QString path = dir.file("behind.mov");
    constexpr int width = 1280, height = 720, count = 80, rate = 10;
    MovieSettings tenASecond = settings(width, height);
    tenASecond.framesPerSecond = rate;
    auto writer = MovieWriter::create(path.toStdString(), tenASecond, {}, nullptr);
    ASSERT_TRUE(writer);
    // Noise on the left (costly to encode), flat green on the right.
    std::mt19937 random(3);
    std::vector<Picture> pictures;
    for (int i = 0; i < 4; ++i) {
        Picture picture = noise(width, height, random);
        for (int y = 0; y < height; ++y)
            std::fill_n(picture.begin() + size_t(y) * width + width / 2, width / 2, 0x00c000u);
        pictures.push_back(std::move(picture));
    }
    for (int64_t i = 0; i < count; ++i)
        submitWaiting(*writer, i, pictures[size_t(i) % pictures.size()], width);
    ASSERT_TRUE(writer->finish());
    EXPECT_GE(writer->presetChanges(), 1);

    // x264 states its settings once per encoder it starts.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains(" cabac=1 ")) << "begun at the editing preset";
    EXPECT_TRUE(bytes.contains(" cabac=0 ")) << "went on at the cheaper one";

    const auto probe = MovieProbe::read(path, {{width * 3 / 4, height / 2}}, {0, count / 2, -1});
    ASSERT_TRUE(probe.opened);
    ASSERT_EQ(probe.frames.size(), size_t(count));
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(probe.frames[size_t(i)].seconds, double(i) / rate, 1e-3);
    for (const auto& colours : probe.samples) {
        ASSERT_EQ(colours.size(), 1u);
        EXPECT_TRUE(encodedNear(colours[0], 0x00c000)) << std::hex << colours[0];
    }
}

// The encoder sheds cost after half a second of pictures behind (its first
// second aside), and takes it up again only after five seconds nearly
// caught up.
TEST(EncoderSpeed, ShedsSoonAndTakesCostUpAgainLate)
{
    EncoderSpeed speed(16, 60);
    int changes = 0;
    for (int i = 0; i < 60; ++i)
        changes += speed.changeBefore(16);
    for (int i = 0; i < 29; ++i)
        changes += speed.changeBefore(8);
    changes += speed.changeBefore(3);  // a moment's relief starts the count again
    for (int i = 0; i < 29; ++i)
        changes += speed.changeBefore(12);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(speed.changeBefore(16));
    EXPECT_TRUE(speed.cheap());
    for (int i = 0; i < 299; ++i)
        changes += speed.changeBefore(i % 2);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(speed.changeBefore(0));
    EXPECT_FALSE(speed.cheap());
}

// The capture thread reuses its grab memory as soon as fill() returns, while
// the conversion happens later on the writer's own thread.
TEST(MovieWriter, KeepsThePictureAsItWasWhenFilled)
{
    test::TempDir dir;
    const QString path = dir.file("movie.mov");
    auto writer = MovieWriter::create(path.toStdString(), settings(320, 240), {}, nullptr);
    ASSERT_TRUE(writer);
    Picture grabbed;
    for (int64_t i = 0; i < 30; ++i) {
        grabbed = halves(320, 240, 0xff0000, 0x0000ff);
        MovieWriter::Buffer* buffer = nullptr;
        while (!(buffer = writer->acquire()))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(writer->fill(buffer, reinterpret_cast<const uint8_t*>(grabbed.data()), 320 * 4));
        std::fill(grabbed.begin(), grabbed.end(), 0x00ff00);
        writer->submit(buffer, i);
    }
    EXPECT_TRUE(writer->finish());
    auto probe = MovieProbe::read(path, {{80, 120}, {240, 120}}, {0, -1});
    ASSERT_EQ(probe.frames.size(), 30u);
    for (const auto& colours : probe.samples) {
        ASSERT_EQ(colours.size(), 2u);
        EXPECT_TRUE(encodedNear(colours[0], 0xff0000)) << std::hex << colours[0];
        EXPECT_TRUE(encodedNear(colours[1], 0x0000ff)) << std::hex << colours[1];
    }
}

// Lent pixels are read where they are: the lender may overwrite them the
// moment they are given back, and every loan comes back exactly once,
// whether converted, released or refused.
TEST(MovieWriter, ReadsLentPicturesInPlaceAndGivesEachBackOnce)
{
    test::TempDir dir;
    const QString path = dir.file("movie.mov");
    auto writer = MovieWriter::create(path.toStdString(), settings(320, 240), {}, nullptr);
    ASSERT_TRUE(writer);
    constexpr int kFrames = 30;
    std::vector<Picture> lent(kFrames, halves(320, 240, 0xff0000, 0x0000ff));
    std::vector<std::atomic<int>> givenBack(kFrames + 2);
    for (int i = 0; i < kFrames; ++i) {
        MovieWriter::Buffer* buffer = nullptr;
        while (!(buffer = writer->acquire()))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Picture* picture = &lent[size_t(i)];
        ASSERT_TRUE(writer->lend(buffer, reinterpret_cast<const uint8_t*>(picture->data()), 320 * 4,
                                 [picture, count = &givenBack[size_t(i)]] {
                                     std::fill(picture->begin(), picture->end(), 0x00ff00);
                                     ++*count;
                                 }));
        writer->submit(buffer, i);
    }
    // Released unsubmitted, and refused for a short stride: both come back.
    MovieWriter::Buffer* buffer = nullptr;
    while (!(buffer = writer->acquire()))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(writer->lend(buffer, reinterpret_cast<const uint8_t*>(lent[0].data()), 320 * 4,
                             [count = &givenBack[kFrames]] { ++*count; }));
    writer->release(buffer);
    while (!(buffer = writer->acquire()))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(writer->lend(buffer, reinterpret_cast<const uint8_t*>(lent[0].data()), 100,
                              [count = &givenBack[kFrames + 1]] { ++*count; }));
    writer->release(buffer);

    EXPECT_TRUE(writer->finish());
    for (size_t i = 0; i < givenBack.size(); ++i)
        EXPECT_EQ(givenBack[i].load(), 1) << "loan " << i;
    auto probe = MovieProbe::read(path, {{80, 120}, {240, 120}}, {0, -1});
    ASSERT_EQ(probe.frames.size(), size_t(kFrames));
    for (const auto& colours : probe.samples) {
        ASSERT_EQ(colours.size(), 2u);
        EXPECT_TRUE(encodedNear(colours[0], 0xff0000)) << std::hex << colours[0];
        EXPECT_TRUE(encodedNear(colours[1], 0x0000ff)) << std::hex << colours[1];
    }
}

// A loan still queued when the writer goes away comes back with it.
TEST(MovieWriter, GivesBackLoansStillQueuedWhenDestroyed)
{
    test::TempDir dir;
    auto writer = MovieWriter::create(dir.file("m.mov").toStdString(), settings(64, 64), {}, nullptr);
    ASSERT_TRUE(writer);
    const Picture picture = halves(64, 64, 0xff0000, 0x0000ff);
    std::atomic<int> givenBack = 0;
    MovieWriter::Buffer* held = writer->acquire();  // acquired and lent, never submitted
    ASSERT_TRUE(held);
    writer->lend(held, reinterpret_cast<const uint8_t*>(picture.data()), 64 * 4, [&givenBack] { ++givenBack; });
    for (int i = 0; i < 5; ++i) {
        MovieWriter::Buffer* buffer = writer->acquire();
        ASSERT_TRUE(buffer);
        writer->lend(buffer, reinterpret_cast<const uint8_t*>(picture.data()), 64 * 4, [&givenBack] { ++givenBack; });
        writer->submit(buffer, i);
    }
    writer.reset();
    EXPECT_EQ(givenBack.load(), 6);
}

TEST(MovieWriter, DropsAndCountsPicturesWhenNoBufferIsFree)
{
    test::TempDir dir;
    auto writer = MovieWriter::create(dir.file("m.mov").toStdString(), settings(64, 64), {}, nullptr);
    ASSERT_TRUE(writer);
    std::vector<MovieWriter::Buffer*> held;
    while (MovieWriter::Buffer* buffer = writer->acquire())
        held.push_back(buffer);
    // The queue's worth waiting, one being filled, one converted, one encoded.
    EXPECT_EQ(held.size(), std::size_t(settings(64, 64).queueCapacity + 3));
    EXPECT_EQ(writer->framesDropped(), 1);
    for (auto* buffer : held)
        writer->release(buffer);
    EXPECT_NE(writer->acquire(), nullptr);
}

TEST(MovieWriter, RefusesAFolderThatDoesNotExist)
{
    std::string error;
    auto writer = MovieWriter::create("/nonexistent-folder/m.mov", settings(64, 64), {}, &error);
    EXPECT_FALSE(writer);
    EXPECT_NE(error.find("Could not create the movie"), std::string::npos) << error;
}

TEST(MovieWriter, AFullDiskStopsWritingWithAClearReason)
{
    test::TempDir dir;
    test::TmpfsMount disk(dir.file("small"), 256);
    if (!disk.ok())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    std::vector<std::string> failures;
    const QString path = dir.file("small/m.mov");
    auto writer = MovieWriter::create(path.toStdString(), settings(320, 240),
                                      [&](const std::string& text) { failures.push_back(text); }, nullptr);
    ASSERT_TRUE(writer);
    std::mt19937 random(7);
    for (int64_t i = 0; i < 240 && !writer->failureText(); ++i)
        submitWaiting(*writer, i, noise(320, 240, random), 320);
    EXPECT_FALSE(writer->finish());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "Could not write the movie: No space left on device");
    EXPECT_EQ(writer->failureText(), failures[0]);
    EXPECT_TRUE(MovieProbe::read(path).opened) << "what was written before the disk filled still opens";
}

// Run as a separate process by the test below, which kills it.
TEST(MovieWriterChild, WritesUntilKilled)
{
    const QString path = qEnvironmentVariable("OSTREL_MOVIE_CHILD");
    if (path.isEmpty())
        GTEST_SKIP() << "only run by KilledWriterLeavesAPlayableMovie";
    auto writer = MovieWriter::create(path.toStdString(), settings(320, 240), {}, nullptr);
    ASSERT_TRUE(writer);
    test::markStarted(path + ".started");
    const auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0;; ++i) {
        submitWaiting(*writer, i, halves(320, 240, uint32_t(i % 256) << 16, 0x00ff00), 320);
        std::this_thread::sleep_until(start + std::chrono::microseconds(16667 * (i + 1)));
    }
}

TEST(MovieWriter, KilledWriterLeavesAPlayableMovie)
{
    test::TempDir dir;
    const QString path = dir.file("killed.mov");
    // Killed 3 s into the movie, once a second of it is on disk (a loaded
    // machine may write it later): what was written still plays.
    test::KillOptions options;
    options.killWhen = [&] { return MovieProbe::read(path).frames.size() >= 60; };
    ASSERT_TRUE(test::runChildThenKill("MovieWriterChild.*", "OSTREL_MOVIE_CHILD", path, path + ".started", 3000,
                                       options));

    auto probe = MovieProbe::read(path, {{240, 120}}, {-1});
    ASSERT_TRUE(probe.opened) << "an unfinished file still opens";
    EXPECT_GE(probe.frames.size(), 60u);
    ASSERT_EQ(probe.samples.size(), 1u);
    ASSERT_EQ(probe.samples[0].size(), 1u);
    EXPECT_TRUE(encodedNear(probe.samples[0][0], 0x00ff00)) << std::hex << probe.samples[0][0];
}

} // namespace
