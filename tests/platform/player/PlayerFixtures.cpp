/*
 * Supplies the player tests with media and with ways to check what comes out of it. Each media
 * function passes a file name and arguments to one generator, which runs ffmpeg on the first
 * request and returns the existing file's path after that. The picture filter writes the frame
 * number into the brightness and frameNumber reads it back, so both must agree on stripe width and
 * bit order.
 */
#include "PlayerFixtures.h"

#include "platform/media/player/MediaPlayer.h"
#include "platform/media/player/VideoFrame.h"
#include "common/HangLimit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace ostrel::test {
namespace {

// Stripes are 40 pixels wide, so 320 pixels hold bits 0 to 7. Frame 5 (binary 101) is bright at x
// 0-39 and 80-119 and dark elsewhere.
const QString codedPicture = QStringLiteral(
    "nullsrc=s=320x240:r=30:d=3,format=gray,"
    "geq=lum='if(bitand(N,pow(2,floor(X/40))),235,16)',format=yuv420p");

QTemporaryDir& folder()
{
    // Created on first use and removed with its files when the process exits normally.
    static QTemporaryDir dir;
    return dir;
}

QString generate(const QString& name, const QStringList& arguments)
{
    const QString path = folder().filePath(name);
    // The name alone identifies a file: different arguments under a name already used would get
    // the earlier file back.
    if (QFile::exists(path))
        return path;
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y"} + arguments + QStringList{path});
    // The failure is not fatal: the path is returned all the same, and the test runs on.
    if (!ffmpeg.waitForFinished(test::hangLimitMs()) || ffmpeg.exitCode() != 0)
        ADD_FAILURE() << "ffmpeg failed for " << name.toStdString() << ": "
                      << ffmpeg.readAllStandardError().toStdString();
    return path;
}

const QStringList codedVideoCodec{"-c:v", "libx264", "-preset", "veryfast", "-g", "30",
                                  "-pix_fmt", "yuv420p"};

}  // namespace

QString codedVideo()
{
    return generate("coded.mp4", QStringList{"-f", "lavfi", "-i", codedPicture} + codedVideoCodec);
}

QString codedLongGroupVideo()
{
    // A group limit of 600 exceeds the 90 frames, and a scene threshold of 0 stops the encoder
    // adding keyframes at picture changes.
    return generate("coded-long-group.mp4",
                    QStringList{"-f", "lavfi", "-i", codedPicture, "-c:v", "libx264", "-preset", "veryfast",
                                "-g", "600", "-sc_threshold", "0", "-pix_fmt", "yuv420p"});
}

QString codedFragmentedVideo()
{
    return generate("coded-fragmented.mov",
                    QStringList{"-f", "lavfi", "-i", codedPicture} + codedVideoCodec
                        + QStringList{"-movflags", "frag_keyframe+empty_moov+default_base_moof"});
}

QString codedVariableRateVideo()
{
    // Without vfr, ffmpeg could fill the half-second gap with repeated frames.
    return generate("coded-vfr.mp4",
                    QStringList{"-f", "lavfi", "-i",
                                "nullsrc=s=320x240:r=30:d=2,format=gray,"
                                "geq=lum='if(bitand(N,pow(2,floor(X/40))),235,16)',format=yuv420p,"
                                "setpts='(N/30+if(gte(N,30),0.5,0))/TB'",
                                "-fps_mode", "vfr"}
                        + codedVideoCodec);
}

QString codedSparseVideo()
{
    // The setpts formula must match sparseFrameStart: frame 3 starts at 9/30 = 0.3 s, frame 4 at
    // 21/30 = 0.7 s.
    return generate("coded-sparse.mp4",
                    QStringList{"-f", "lavfi", "-i",
                                codedPicture + ",setpts='(3*N+9*floor(N/4))/30/TB'", "-fps_mode",
                                "vfr", "-c:v", "libx264", "-preset", "veryfast", "-g", "600",
                                "-sc_threshold", "0", "-pix_fmt", "yuv420p"});
}

QString codedVideoWithTone()
{
    return generate("coded-tone.mp4",
                    QStringList{"-f", "lavfi", "-i", codedPicture, "-f", "lavfi", "-i",
                                "sine=frequency=1000:sample_rate=48000:duration=3"}
                        + codedVideoCodec + QStringList{"-c:a", "aac", "-shortest"});
}

QString tone()
{
    return generate("tone.m4a", {"-f", "lavfi", "-i",
                                 "sine=frequency=1000:sample_rate=48000:duration=2", "-c:a",
                                 "aac"});
}

QString longTone()
{
    return generate("long tone.m4a", {"-f", "lavfi", "-i",
                                      "sine=frequency=1000:sample_rate=48000:duration=30", "-c:a", "aac"});
}

QString toneFromOneSecond()
{
    return generate("onset.wav",
                    {"-f", "lavfi", "-i",
                     "aevalsrc='if(gte(t,1),0.5*sin(2*PI*880*t),0)':s=48000:d=2", "-c:a",
                     "pcm_s16le"});
}

player::MediaItemPtr openItem(const QString& path)
{
    auto opened = player::MediaItem::open(path);
    EXPECT_TRUE(std::holds_alternative<player::MediaItemPtr>(opened)) << path.toStdString();
    // Null after a failed open, so callers should check before using the item.
    return std::holds_alternative<player::MediaItemPtr>(opened)
               ? std::get<player::MediaItemPtr>(opened)
               : nullptr;
}

int frameNumber(const player::VideoFrame& frame)
{
    if (frame.isNull())
        return -1;
    const uint8_t* luma = frame.plane(0);
    const int row = frame.height() / 2;
    int number = 0;
    for (int bit = 0; bit < 8; ++bit) {
        // Samples the middle of each stripe (20, 60, up to 300), away from edges that compression
        // blurs.
        const int x = bit * 40 + 20;
        if (luma[row * frame.stride(0) + x] > 128)
            number |= 1 << bit;
    }
    return number;
}

bool seekAndWait(player::MediaPlayer& player, double seconds)
{
    // Stays empty until the callback runs, which tells a seek still pending from one that ended
    // with false.
    std::optional<bool> finished;
    player.seek(seconds, [&finished](bool result) { finished = result; });
    EXPECT_TRUE(waitUntil([&] { return finished.has_value(); })) << "seek to " << seconds << " s never completed";
    return finished.value_or(false);
}

double toneFrequency(const float* samples, size_t frames, int sampleRate)
{
    size_t crossings = 0;
    // A sine changes sign twice per period: 200 crossings in 4800 frames at 48 kHz (0.1 s) give
    // 1000 Hz.
    for (size_t i = 1; i < frames; ++i)
        if ((samples[(i - 1) * 2] < 0) != (samples[i * 2] < 0))
            ++crossings;
    return frames ? double(crossings) / 2.0 / (double(frames) / sampleRate) : 0;
}

}  // namespace ostrel::test
