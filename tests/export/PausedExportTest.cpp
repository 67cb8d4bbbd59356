// Pauses exported from a recording made on a busy machine (stretches of
// dropped pictures): each pause freezes the picture the preview's player
// shows at its time, the movie runs at an even rate across the gaps and
// lasts what the layout says, and the sound just before a pause survives.

#include "MediaFixtures.h"
#include "PlainRenderer.h"
#include "common/EventLoopWait.h"
#include "common/TempDir.h"
#include "export/ExportPipeline.h"
#include "platform/media/player/MediaPlayer.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <variant>

namespace ostrel {
namespace {

constexpr int kPausedFps = 30;

int numberOf(const player::VideoFrame& frame)
{
    if (frame.isNull())
        return -1;
    int number = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (frame.plane(0)[frame.height() / 2 * frame.stride(0) + bit * 8 + 4] > 128)
            number |= 1 << bit;
    }
    return number;
}

// The picture the preview shows for a pause: the player seeked to its time.
int previewNumberAt(player::MediaPlayer& player, double seconds)
{
    std::optional<bool> done;
    player.seek(seconds, [&done](bool landed) { done = landed; });
    if (!test::waitUntil([&] { return done.has_value(); }) || !*done)
        return -2;
    int number = -1;
    test::waitUntil([&] { return (number = numberOf(player.currentFrame())) >= 0; });
    return number;
}

// FFmpeg's complaints about a file, decoding all of it.
QString decodeWarnings(const QString& path)
{
    QProcess process;
    process.start("ffmpeg", {"-nostdin", "-v", "warning", "-i", path, "-f", "null", "-"});
    if (!process.waitForFinished(test::hangLimitMs()))
        return "ffmpeg did not finish";
    return QString::fromUtf8(process.readAllStandardError()).trimmed();
}

Clip clip(double start, double end, std::optional<double> speed = std::nullopt)
{
    Clip clip;
    clip.start = start;
    clip.end = end;
    clip.speed = speed;
    return clip;
}

Dwell pause(double time)
{
    Dwell dwell;
    dwell.time = time;
    dwell.duration = 0.5;
    return dwell;
}

TEST(PausedExportTest, PausesFreezeThePreviewsPictureAcrossDroppedPictures)
{
    test::TempDir dir;
    const QString recording = dir.file("recording.mp4");
    // 64×16, pictures 62–89 (2.067–2.967 s) dropped.
    ASSERT_TRUE(test::makeNumberedMovie(recording, 64, 16, 4.0, 62, 90));
    const QString sound = dir.file("mic.m4a");
    ASSERT_TRUE(test::makeBeepAudio(sound, 4.0, {1.45}));

    // A clip with a pause between two pictures; a clip at 2x whose first
    // 20 ms (a beep) come before a pause; a clip starting in the gap with a
    // pause in it and one after the clip's last picture (3.167 s).
    struct Case {
        double time;
        double outputStart; // of its frozen frames
    };
    const std::vector<Case> pauses{{1.01, 31.0 / 30}, {1.52, 52.0 / 30}, {2.5, 83.0 / 30}, {3.19, 119.0 / 30}};
    ExportSettings settings;
    settings.canvasSize = QSizeF(64, 16);
    settings.fps = kPausedFps;
    settings.clips = {clip(0, 1.2), clip(1.5, 2.0 + 1.0 / 30, 2.0), clip(2.2, 3.2)};
    for (const Case& c : pauses)
        settings.dwells.push_back(pause(c.time));
    settings.audioTracks = {{sound, 0, 1}};
    const QString output = dir.file("paused.mp4");
    ExportPipeline::run(recording, output, settings, test::PlainRenderer::factory(), [](double) {}, {});

    EXPECT_EQ(decodeWarnings(output), QString());
    const double length = settings.layout().writtenDuration();
    ASSERT_NEAR(length, 134.0 / 30, 1e-9);
    const test::MediaProbe probe = test::probe(output);
    ASSERT_TRUE(probe.video);
    EXPECT_NEAR(probe.video->durationSeconds, length, 0.5 / kPausedFps);

    const auto frames = test::decodeVideo(output);
    ASSERT_FALSE(frames.empty());
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const double step = frames[i].first - frames[i - 1].first;
        EXPECT_GE(step, 1.0 / kPausedFps - 0.0005 - 1e-6) << "frame " << i << " at " << frames[i].first;
        EXPECT_LE(step, 1.0 / kPausedFps + 0.0005 + 1e-6) << "frame " << i << " at " << frames[i].first;
    }

    player::MediaPlayer player;
    auto opened = player::MediaItem::open(recording);
    ASSERT_TRUE(std::holds_alternative<player::MediaItemPtr>(opened));
    player.replaceItem(std::get<player::MediaItemPtr>(opened));
    for (const Case& c : pauses) {
        SCOPED_TRACE(testing::Message() << "pause at " << c.time << " s");
        const int preview = previewNumberAt(player, c.time);
        const int shown = int(std::floor(c.time * 30 + 1e-6));
        EXPECT_EQ(preview, shown >= 62 && shown < 90 ? 61 : shown);
        // Every frame of the pause shows it.
        int frozen = 0;
        for (const auto& [time, image] : frames) {
            if (time >= c.outputStart - 1e-3 && time < c.outputStart + 0.5 - 1e-3) {
                EXPECT_EQ(test::pictureNumber(image), preview) << "at " << time << " s";
                ++frozen;
            }
        }
        EXPECT_EQ(frozen, 15);
    }

    // The beep's first 20 ms play at 2x from 1.7 s for 10 ms, then the pause is silent.
    const std::vector<float> samples = test::decodeAudioMono(output);
    auto peak = [&](double from, double to) {
        float value = 0;
        for (std::size_t i = std::size_t(from * 48000); i < std::min(samples.size(), std::size_t(to * 48000)); ++i)
            value = std::max(value, std::fabs(samples[i]));
        return value;
    };
    EXPECT_GT(peak(1.701, 1.709), 0.2);
    EXPECT_LT(peak(1.75, 2.18), 0.02);
    EXPECT_LT(peak(0.0, 1.65), 0.02);
}

} // namespace
} // namespace ostrel
