// Writers on a disk that fills up: the failure is reported, nothing crashes,
// and what was written before stays readable.

#include "capture/AudioWriter.h"
#include "capture/CameraWriter.h"
#include "capture/SystemAudioWriter.h"

#include "CaptureTestSupport.h"
#include "MediaProbe.h"
#include "common/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <future>
#include <sys/mount.h>
#include <sys/resource.h>

using namespace ostrel;

namespace {

// A folder with room for about `bytes`: a small tmpfs when we may mount one,
// else a file-size limit for this process while the fixture lives.
class FullDisk {
public:
    explicit FullDisk(const QString& folder, long bytes)
        : folder_(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(qlonglong(bytes));
        mounted_ = ::mount("tmpfs", folder.toLocal8Bit().constData(), "tmpfs", 0, options.constData()) == 0;
        if (!mounted_) {
            ::getrlimit(RLIMIT_FSIZE, &saved_);
            rlimit limit = saved_;
            limit.rlim_cur = rlim_t(bytes);
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN); // writes past the limit fail with EFBIG instead
        }
    }
    ~FullDisk()
    {
        if (mounted_)
            ::umount2(folder_.toLocal8Bit().constData(), MNT_DETACH);
        else
            ::setrlimit(RLIMIT_FSIZE, &saved_);
    }
    // Reading back needs the files; copy them out of a tmpfs before it goes.
    QString keep(const QString& name, const QString& elsewhere) const
    {
        QFile::copy(QDir(folder_).filePath(name), elsewhere);
        return elsewhere;
    }

private:
    QString folder_;
    bool mounted_ = false;
    rlimit saved_{};
};

// Noise: the encoder cannot make it small.
std::uint32_t nextRandom()
{
    static std::uint32_t state = 12345;
    state = state * 1664525u + 1013904223u;
    return state;
}

media::AudioChunk noise(int frames, std::int64_t captureNs)
{
    media::AudioChunk chunk{std::vector<float>(std::size_t(frames) * 2), 48000, 2, captureNs};
    for (float& sample : chunk.samples)
        sample = float(nextRandom() >> 8) / float(1 << 24) - 0.5f;
    return chunk;
}

} // namespace

TEST(FullDiskTest, SystemAudioWriterReportsFalseAndKeepsWhatFitted)
{
    test::TempDir dir;
    QString kept;
    {
        // Room for the first one-second fragment at 160 kbit/s, not the second.
        FullDisk disk(dir.file("disk"), 28 * 1024);
        SystemAudioWriter writer(dir.file("disk/a system.m4a"));
        for (int i = 0; i < 100; ++i) // 2 s
            writer.append(noise(960, i * 20'000'000LL));
        std::promise<bool> done;
        writer.finish([&done](bool completed) { done.set_value(completed); });
        EXPECT_FALSE(done.get_future().get());
        EXPECT_FALSE(writer.lastError().isEmpty());
        kept = disk.keep("a system.m4a", dir.file("kept.m4a"));
    }
    const auto audio = test::probeAudio(kept);
    ASSERT_TRUE(audio);
    EXPECT_GT(audio->seconds(), 0.5);
}

TEST(FullDiskTest, CameraWriterLogsTheFailureOnceAndKeepsWhatFitted)
{
    test::LogCatcher log;
    test::TempDir dir;
    QString kept;
    {
        // Room for the first two-second fragment at 10 Mbit/s, not the second.
        FullDisk disk(dir.file("disk"), 3 * 1024 * 1024);
        CameraWriter writer;
        writer.setPendingPath(dir.file("disk/b camera.mov"));
        // Changing noise does not compress: the disk fills within seconds.
        for (int i = 0; i < 200; ++i) {
            media::SharedFrame frame = test::bgraFrame(320, 240);
            AVFrame* picture = const_cast<AVFrame*>(frame.get());
            for (int y = 0; y < 240; ++y) {
                for (int x = 0; x < 320 * 4; ++x)
                    picture->data[0][y * picture->linesize[0] + x] = std::uint8_t(nextRandom() >> 24);
            }
            writer.captureOutput({frame, 1 + i * 33'333'333LL});
        }
        std::promise<bool> done;
        writer.endRecordingSync([&done](bool finished) { done.set_value(finished); });
        EXPECT_FALSE(done.get_future().get());
        kept = disk.keep("b camera.mov", dir.file("kept.mov"));
    }
    QCoreApplication::processEvents();
    int failures = 0;
    for (const QString& line : log.lines)
        failures += line.startsWith("camera: writer FAILED during recording: ") ? 1 : 0;
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(),
                            [](const QString& l) { return l.startsWith("camera: finalize skipped — "); }));
    const auto movie = test::probeVideo(kept);
    ASSERT_TRUE(movie);
    EXPECT_GE(movie->frames, 50);
    EXPECT_LT(movie->frames, 200);
}

TEST(FullDiskTest, MicrophoneWriterLogsTheFailureOnce)
{
    test::LogCatcher log;
    test::TempDir dir;
    {
        FullDisk disk(dir.file("disk"), 48 * 1024);
        AudioWriter writer;
        writer.setPendingPath(dir.file("disk/c audio.m4a"));
        for (int i = 0; i < 500; ++i)
            writer.captureOutput(noise(960, i * 20'000'000LL));
        std::promise<bool> done;
        writer.endRecordingSync([&done](bool finished) { done.set_value(finished); });
        EXPECT_FALSE(done.get_future().get());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const QString& l) { return l.startsWith("audio: writer FAILED: "); }),
              1);
}
