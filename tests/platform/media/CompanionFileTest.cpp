// The companion files' writers: an unfinished file still plays, a killed
// writer keeps what it wrote, and the sound of a movie can be taken out.

#include "platform/media/AacFileWriter.h"
#include "platform/media/AudioTrackExtractor.h"
#include "platform/media/DeviceMovieWriter.h"

#include "common/SmallFilesystem.h"
#include "common/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ostrel;
using namespace ostrel::media;

namespace {

// Runs before main, ahead of the tests that mount a small disk; the value itself is never read.
[[maybe_unused]] const bool ownMounts = ostrel::test::SmallFilesystem::enterOwnMountNamespace();

struct StreamFacts {
    QString codec;
    int packets = 0;
    double seconds = 0; // sum of packet durations
    // The duration the file declares for the stream, in contrast to the sum above, which is
    // counted from the packets.
    double streamSeconds = 0;
    std::vector<long> timesMs; // presentation times
    std::vector<long> keyTimesMs; // those of key frames
};

// What the first stream of a type holds, read packet by packet.
std::optional<StreamFacts> streamFacts(const QString& path, AVMediaType type)
{
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return std::nullopt;
    // Owns the opened input from here on, so the early returns below close it. A failed open needs
    // no such care, as FFmpeg frees the context itself.
    InputContextPtr input(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0)
        return std::nullopt;
    const int index = av_find_best_stream(raw, type, -1, -1, nullptr, 0);
    if (index < 0)
        return std::nullopt;
    StreamFacts facts;
    // Durations and times are in units of the stream's time base, so each is multiplied by it to
    // get seconds.
    facts.streamSeconds = raw->streams[index]->duration * av_q2d(raw->streams[index]->time_base);
    facts.codec = QString::fromUtf8(avcodec_get_name(raw->streams[index]->codecpar->codec_id));
    PacketPtr packet = makePacket();
    // The end of the file and a read error both end the loop, so a file cut short still yields the
    // facts of the packets before the cut.
    while (av_read_frame(raw, packet.get()) >= 0) {
        if (packet->stream_index == index) {
            ++facts.packets;
            facts.seconds += packet->duration * av_q2d(raw->streams[index]->time_base);
            facts.timesMs.push_back(std::lround(packet->pts * av_q2d(raw->streams[index]->time_base) * 1000));
            if (packet->flags & AV_PKT_FLAG_KEY)
                facts.keyTimesMs.push_back(facts.timesMs.back());
        }
        // The packet is reused, so its data must be released each round, also for packets of other
        // streams.
        av_packet_unref(packet.get());
    }
    return facts;
}

// Interleaved samples with the same sine in every channel. At 48 kHz a step of 0.05 radians is a
// tone of about 382 Hz. One frame is one sample per channel, so 48000 frames make a second.
std::vector<float> tone(int frames, int channels)
{
    std::vector<float> samples(std::size_t(frames * channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[std::size_t(i * channels + c)] = 0.3f * float(std::sin(i * 0.05));
    return samples;
}

FramePtr picture(int width, int height)
{
    FramePtr frame = makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame.get(), 0);
    // Fills whole lines, padding included. The two chroma planes have half the height, 24 lines
    // for a picture of 48, so the height has to be even.
    for (int plane = 0; plane < 3; ++plane)
        memset(frame->data[plane], 100, std::size_t(frame->linesize[plane] * (plane ? height / 2 : height)));
    return frame;
}

// A 64 × 48 movie, with stereo sound at 48 kHz when asked for.
std::unique_ptr<DeviceMovieWriter> smallMovie(const QString& path, bool withSound = false)
{
    DeviceMovieWriter::Settings settings;
    settings.width = 64;
    settings.height = 48;
    if (withSound)
        settings.audio = AudioEncoder::Settings{48000, 2, 128000};
    return DeviceMovieWriter::create(path, settings, nullptr);
}

// Writes three seconds of sound and pictures, then dies without finishing.
[[noreturn]] void writeAndDie(const QString& audioPath, const QString& moviePath)
{
    auto audio = AacFileWriter::create(audioPath, {48000, 2, 128000}, nullptr);
    DeviceMovieWriter::Settings settings;
    settings.width = 160;
    settings.height = 90;
    auto movie = DeviceMovieWriter::create(moviePath, settings, nullptr);
    // An ordinary exit, which the parent's WIFSIGNALED check tells apart from the intended kill.
    // _exit also keeps the forked child from running the test program's own exit handlers.
    if (!audio || !movie)
        _exit(1);
    const std::vector<float> second = tone(48000, 2);
    FramePtr frame = picture(160, 90);
    for (int s = 0; s < 3; ++s) {
        audio->write(second.data(), 48000, 48000, 2);
        // Times are in nanoseconds and run on across the seconds: s = 1, f = 15 is picture 45, at
        // 1.5 s.
        for (int f = 0; f < 30; ++f)
            movie->writeVideo(frame.get(), (s * 30 + f) * 1'000'000'000LL / 30);
    }
    ::kill(::getpid(), SIGKILL);
    // Not reached once the kill lands. SIGKILL cannot be caught, so no destructor or finish() gets
    // to complete the files.
    _exit(2);
}

// Writes pictures five a second (a camera or device starved of light or
// bandwidth) up to 3.8 s of movie time, then dies without finishing.
[[noreturn]] void writeFewPicturesAndDie(const QString& moviePath)
{
    DeviceMovieWriter::Settings settings;
    settings.width = 160;
    settings.height = 90;
    settings.frameRate = 30; // what the device promised
    auto movie = DeviceMovieWriter::create(moviePath, settings, nullptr);
    if (!movie)
        _exit(1);
    FramePtr frame = picture(160, 90);
    // Twenty pictures 200 ms apart: the last, f = 19, is at 3.8 s.
    for (int f = 0; f <= 19; ++f)
        movie->writeVideo(frame.get(), f * 200'000'000LL);
    ::kill(::getpid(), SIGKILL);
    _exit(2);
}

// Both files still open and hold at least what they held before.
void keepsWhatItHeld(const QString& audioPath, const StreamFacts& soundBefore, const QString& moviePath,
                     const StreamFacts& picturesBefore)
{
    // An ASSERT returns only from this helper, so if the sound file fails to open the movie is not
    // looked at. More than before is allowed, since further fragments may have been completed
    // before the writes failed.
    const auto sound = streamFacts(audioPath, AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(sound) << "the sound file no longer opens";
    EXPECT_GE(sound->seconds, soundBefore.seconds);
    const auto pictures = streamFacts(moviePath, AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(pictures) << "the movie no longer opens";
    EXPECT_GE(pictures->packets, picturesBefore.packets);
}

} // namespace

// However few pictures come, a camera or device movie has a key frame and a
// fragment on disk every second of movie time: killed, it loses about its
// last second, no more.
TEST(CompanionFileTest, AKilledMovieOfFewPicturesLosesAboutItsLastSecond)
{
    test::TempDir dir;
    const QString moviePath = dir.file("few camera.mov");
    const pid_t child = ::fork();
    if (child == 0)
        writeFewPicturesAndDie(moviePath);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    const auto video = streamFacts(moviePath, AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(video);
    ASSERT_FALSE(video->timesMs.empty());
    // That is 2600 ms: up to a second for the fragment being collected, and 200 ms for the gap
    // between two pictures.
    EXPECT_GE(video->timesMs.back(), 3800 - 1000 - 200) << "written up to 3.8 s";
    ASSERT_FALSE(video->keyTimesMs.empty());
    EXPECT_EQ(video->keyTimesMs.front(), 0);
    for (size_t i = 1; i < video->keyTimesMs.size(); ++i)
        EXPECT_LE(video->keyTimesMs[i] - video->keyTimesMs[i - 1], 1000) << "key frame at " << video->keyTimesMs[i];
    // The loop above compares key frames with each other only; this covers the stretch after the
    // last one.
    EXPECT_LE(video->timesMs.back() - video->keyTimesMs.back(), 1000);
}

TEST(CompanionFileTest, AKilledWriterKeepsWhatItWrote)
{
    test::TempDir dir;
    const QString audioPath = dir.file("k audio.m4a");
    const QString moviePath = dir.file("k camera.mov");
    const pid_t child = ::fork();
    if (child == 0)
        writeAndDie(audioPath, moviePath);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    const auto audio = streamFacts(audioPath, AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->codec, "aac");
    // Three seconds were written and the last fragment may be lost, which leaves two, less a small
    // margin.
    EXPECT_GE(audio->seconds, 1.9); // every whole one-second fragment
    const auto video = streamFacts(moviePath, AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->codec, "h264");
    // Two of the three seconds, at 30 pictures each.
    EXPECT_GE(video->packets, 60);
}

TEST(CompanionFileTest, PicturesKeepTheirOwnTimes)
{
    test::TempDir dir;
    const QString path = dir.file("vfr.mov");
    auto movie = smallMovie(path);
    ASSERT_TRUE(movie);
    FramePtr frame = picture(64, 48);
    // Uneven gaps of 40, 10, 150, 10 and 190 ms, so times derived from a fixed frame rate would
    // not match.
    const std::int64_t timesMs[] = {0, 40, 50, 200, 210, 400};
    for (std::int64_t ms : timesMs)
        EXPECT_TRUE(movie->writeVideo(frame.get(), ms * 1'000'000));
    // Same time as the last picture. The refusal must do no harm: finish() still succeeds and the
    // refused picture is missing from the times below.
    EXPECT_FALSE(movie->writeVideo(frame.get(), 400'000'000)); // does not advance
    ASSERT_TRUE(movie->finish());
    const auto video = streamFacts(path, AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->timesMs, std::vector<long>({0, 40, 50, 200, 210, 400}));
    // Each picture lasts until the next; the last one a nominal frame.
    EXPECT_NEAR(video->streamSeconds, 0.4 + 1.0 / 30, 0.002);
}

TEST(CompanionFileTest, TheSoundOfAMovieIsTakenOutWhole)
{
    test::TempDir dir;
    const QString moviePath = dir.file("m.mov");
    auto movie = smallMovie(moviePath, true);
    ASSERT_TRUE(movie);
    FramePtr frame = picture(64, 48);
    const std::vector<float> sound = tone(48000, 2);
    for (int f = 0; f < 30; ++f)
        movie->writeVideo(frame.get(), f * 1'000'000'000LL / 30);
    EXPECT_TRUE(movie->writeAudio(sound.data(), 48000, 48000, 2));
    ASSERT_TRUE(movie->finish());

    QString error;
    const QString soundPath = dir.file("m device.m4a");
    ASSERT_TRUE(AudioTrackExtractor::extract(moviePath, soundPath, &error)) << error.toStdString();
    const auto original = streamFacts(moviePath, AVMEDIA_TYPE_AUDIO);
    const auto extracted = streamFacts(soundPath, AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(original && extracted);
    EXPECT_EQ(extracted->codec, "aac");
    // Equal counts show that no packet was lost at the start or end of the track.
    EXPECT_EQ(extracted->packets, original->packets);
    // The file has just been opened for its sound, so an empty result here means that it holds no
    // video stream.
    EXPECT_FALSE(streamFacts(soundPath, AVMEDIA_TYPE_VIDEO));
}

TEST(CompanionFileTest, NoSoundOrNoMovieMeansNoSoundFile)
{
    test::TempDir dir;
    const QString moviePath = dir.file("silent.mov");
    auto movie = smallMovie(moviePath);
    FramePtr frame = picture(64, 48);
    movie->writeVideo(frame.get(), 0);
    ASSERT_TRUE(movie->finish());
    QString error;
    const QString soundPath = dir.file("silent device.m4a");
    EXPECT_FALSE(AudioTrackExtractor::extract(moviePath, soundPath, &error));
    EXPECT_EQ(error, "The movie has no sound.");
    // The refusal must come without leaving an empty sound file behind.
    EXPECT_FALSE(QFile::exists(soundPath));
    dir.write("corrupt.mov", "this is not a movie");
    EXPECT_FALSE(AudioTrackExtractor::extract(dir.file("corrupt.mov"), soundPath, &error));
    EXPECT_TRUE(error.startsWith("Could not open the movie: ")) << error.toStdString();
}

// The disk fills up during a recording, part way through writing a
// fragment: the writers say so, and every fragment before it still plays.
TEST(CompanionFileTest, AFullDiskKeepsWhatWasWrittenBeforeIt)
{
    test::SmallFilesystem disk(2 * 1024 * 1024);
    const QString audioPath = disk.path() + "/r audio.m4a";
    const QString moviePath = disk.path() + "/r camera.mov";
    auto audio = AacFileWriter::create(audioPath, {48000, 2, 128000}, nullptr);
    auto movie = smallMovie(moviePath, true);
    ASSERT_TRUE(audio && movie);
    const std::vector<float> second = tone(48000, 2);
    FramePtr frame = picture(64, 48);
    int seconds = 0;
    bool audioWrites = true;
    bool movieWrites = true;
    // Once a writer has failed it is not called again, so its flag stays false and its last error
    // stays that of the failure. The seconds count on either way, which lets the loop below end.
    auto writeASecond = [&] {
        audioWrites = audioWrites && audio->write(second.data(), 48000, 48000, 2);
        for (int f = 0; f < 30 && movieWrites; ++f)
            movieWrites = movie->writeVideo(frame.get(), (seconds * 30 + f) * 1'000'000'000LL / 30);
        movieWrites = movieWrites && movie->writeAudio(second.data(), 48000, 48000, 2);
        ++seconds;
    };
    writeASecond();
    writeASecond();
    ASSERT_TRUE(audioWrites && movieWrites);
    // Read while both writers are still open: finished fragments are already on disk and playable.
    const auto soundBefore = streamFacts(audioPath, AVMEDIA_TYPE_AUDIO);
    const auto picturesBefore = streamFacts(moviePath, AVMEDIA_TYPE_VIDEO);
    // Something must be there before the disk fills, or the comparison at the end would hold for
    // empty files.
    ASSERT_TRUE(soundBefore && soundBefore->seconds > 0.5 && picturesBefore && picturesBefore->packets > 0);

    disk.fill();
    // Writers may hold data back until a fragment is complete, so the first write on the full disk
    // need not fail. Two seconds are already counted, which leaves at most eight more tries.
    while ((audioWrites || movieWrites) && seconds < 10)
        writeASecond();
    EXPECT_FALSE(audioWrites || movieWrites) << "writes went on on a full disk";
    EXPECT_FALSE(audio->finish());
    EXPECT_FALSE(movie->finish());
    EXPECT_TRUE(audio->lastError().contains(disk.fullMessage())) << audio->lastError().toStdString();
    EXPECT_TRUE(movie->lastError().contains(disk.fullMessage())) << movie->lastError().toStdString();

    keepsWhatItHeld(audioPath, *soundBefore, moviePath, *picturesBefore);
}

namespace {

// Lets the files of this process grow only `bytes` past `from` while it
// lives: the write that crosses it is cut short there, as on a disk that
// fills up in the middle of a write.
class FileSizeLimit {
public:
    // Crossing the limit raises SIGXFSZ, which would end the process by default; ignored, it lets
    // the write fail with an error instead. The limit is an absolute file size for the whole
    // process, so `from` has to be the present size of the file under test.
    FileSizeLimit(qint64 from, qint64 bytes)
    {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without privileges.
        limit.rlim_cur = rlim_t(from + bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

} // namespace

// Wherever in a fragment the write stops (its header, its sample table, its
// samples), every whole fragment before it still plays.
TEST(CompanionFileTest, AWriteCutShortKeepsEveryWholeFragment)
{
    const std::vector<float> second = tone(48000, 2);
    FramePtr frame = picture(64, 48);
    // Bytes of the next write that still fit, from a single one to well into the fragment. Each
    // cut starts with fresh files.
    for (const qint64 cut : {1, 30, 120, 250, 3000}) {
        SCOPED_TRACE(cut);
        test::TempDir dir;
        const QString audioPath = dir.file("a.m4a");
        const QString moviePath = dir.file("a.mov");
        auto audio = AacFileWriter::create(audioPath, {48000, 2, 128000}, nullptr);
        auto movie = smallMovie(moviePath, true);
        ASSERT_TRUE(audio && movie);
        int seconds = 0;
        auto writeAudio = [&] { return audio->write(second.data(), 48000, 48000, 2); };
        auto writeMovie = [&] {
            bool ok = movie->writeAudio(second.data(), 48000, 48000, 2);
            for (int f = 0; f < 30 && ok; ++f)
                ok = movie->writeVideo(frame.get(), (seconds * 30 + f) * 1'000'000'000LL / 30);
            ++seconds;
            return ok;
        };
        // Two seconds each, so that whole fragments are on disk before the limit comes down.
        ASSERT_TRUE(writeAudio() && writeAudio() && writeMovie() && writeMovie());
        const auto soundBefore = streamFacts(audioPath, AVMEDIA_TYPE_AUDIO);
        const auto picturesBefore = streamFacts(moviePath, AVMEDIA_TYPE_VIDEO);
        ASSERT_TRUE(soundBefore && picturesBefore);
        {
            // Sound and movie get separate limits because one limit holds for every file, and each
            // must be cut relative to its own size.
            FileSizeLimit limit(QFileInfo(audioPath).size(), cut);
            bool writes = true;
            // A write may succeed while its data is only collected, so several are tried until a
            // fragment has to go to disk.
            for (int i = 0; i < 5 && writes; ++i)
                writes = writeAudio();
            EXPECT_FALSE(writes);
            // Called while the limit still holds, so finishing cannot complete the cut fragment
            // after all.
            EXPECT_FALSE(audio->finish());
        }
        {
            FileSizeLimit limit(QFileInfo(moviePath).size(), cut);
            bool writes = true;
            for (int i = 0; i < 5 && writes; ++i)
                writes = writeMovie();
            EXPECT_FALSE(writes);
            EXPECT_FALSE(movie->finish());
        }
        keepsWhatItHeld(audioPath, *soundBefore, moviePath, *picturesBefore);
    }
}

TEST(CompanionFileTest, FilesThatCannotBeCreatedSaySo)
{
    QString error;
    EXPECT_FALSE(AacFileWriter::create("/nonexistent/a.m4a", {48000, 1, 128000}, &error));
    EXPECT_TRUE(error.startsWith("Could not create the audio file: ")) << error.toStdString();
    // The rate of 0 is what is refused: the message names the format, not the file.
    EXPECT_FALSE(AacFileWriter::create("/tmp/x.m4a", {0, 1, 128000}, &error));
    EXPECT_EQ(error, "Unusable audio format: 0 Hz, 1 channels");
    DeviceMovieWriter::Settings settings;
    // Width and height were left at their defaults, which the message shows to be 0 × 0.
    EXPECT_FALSE(DeviceMovieWriter::create("/tmp/x.mov", settings, &error));
    EXPECT_EQ(error, "Could not create the movie: the picture is 0 × 0");
}

namespace {
// Set before main, so FFmpeg does not print errors for the damaged and cut files these tests make
// on purpose. The comma gives the void call a value to initialise the constant with.
const bool quietLibraries = (av_log_set_level(AV_LOG_FATAL), true);
} // namespace
