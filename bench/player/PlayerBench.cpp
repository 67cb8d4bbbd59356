// Measures the media player on a generated 1080p60 movie with a keyframe
// every second: exact-seek latency (scrubbing near the playhead and random
// seeks), sustained decoding speed and the CPU used while playing.

#include "platform/media/player/MediaPlayer.h"
#include "platform/media/player/StreamDecoder.h"
#include "common/PeakMemory.h"
#include "common/AppStartup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

using namespace ostrel::player;

namespace {

constexpr double movieSeconds = 12;

QString makeMovie(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("bench-1080p60.mp4");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                            QString("testsrc2=size=1920x1080:rate=60:duration=%1").arg(movieSeconds),
                            "-c:v", "libx264", "-preset", "veryfast", "-g", "60",
                            "-pix_fmt", "yuv420p", path});
    if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAllStandardError().constData());
        return {};
    }
    return path;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of every thread but the calling one: the player's own work.
double workerCpuSeconds()
{
    rusage own{};
    getrusage(RUSAGE_THREAD, &own);
    const double mine = double(own.ru_utime.tv_sec + own.ru_stime.tv_sec)
                        + double(own.ru_utime.tv_usec + own.ru_stime.tv_usec) / 1e6;
    return cpuSeconds() - mine;
}

// Seeks and waits; returns the latency in ms, or -1 when the frame is wrong.
double timedSeek(MediaPlayer& player, double seconds)
{
    bool done = false;
    QElapsedTimer timer;
    timer.start();
    player.seek(seconds, [&done](bool) { done = true; });
    // Waits as the app's own thread does, asleep until the answer is
    // posted: a thread spinning here would take a core from the decoder's
    // frame threads, whose chain of pictures stalls when one is preempted.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const VideoFrame frame = player.currentFrame();
    const bool exact = !frame.isNull()
                       && (frame.covers(seconds) || (seconds < frame.seconds() + 1e-6));
    return exact ? ms : -1;
}

// The CPU figure is that of the player's threads per seek: on a loaded
// machine it says more than the latencies.
void printLatencies(const char* name, std::vector<double> ms, int wrong, double cpuMsPerSeek,
                    double framesPerSeek)
{
    std::sort(ms.begin(), ms.end());
    const double median = ms.empty() ? 0 : ms[ms.size() / 2];
    const double p90 = ms.empty() ? 0 : ms[ms.size() * 9 / 10];
    const double worst = ms.empty() ? 0 : ms.back();
    std::printf("%-34s median %6.1f ms   p90 %6.1f ms   worst %6.1f ms   cpu %6.1f ms/seek   %5.1f frames decoded/seek   (%zu seeks, %d wrong frames)\n",
                name, median, p90, worst, cpuMsPerSeek, framesPerSeek, ms.size(), wrong);
}

void measureSeeks(MediaPlayer& player, const char* name, const std::vector<double>& targets)
{
    std::vector<double> ms;
    int wrong = 0;
    const double cpuBefore = workerCpuSeconds();
    const uint64_t decodedBefore = player.decodedFrames();
    for (double target : targets) {
        const double latency = timedSeek(player, target);
        if (latency < 0)
            ++wrong;
        else
            ms.push_back(latency);
    }
    const double seeks = double(std::max<size_t>(targets.size(), 1));
    printLatencies(name, ms, wrong, 1000 * (workerCpuSeconds() - cpuBefore) / seeks,
                   double(player.decodedFrames() - decodedBefore) / seeks);
}

// Scrubbing: small steps either way around a moving playhead.
std::vector<double> scrubTargets(std::mt19937& random, double duration)
{
    std::uniform_real_distribution<double> step(-0.25, 0.35);
    std::vector<double> targets;
    double at = 3.0;
    for (int i = 0; i < 150; ++i) {
        at = std::clamp(at + step(random), 0.0, duration - 0.01);
        targets.push_back(at);
    }
    return targets;
}

std::vector<double> frameStepTargets()
{
    std::vector<double> targets;
    double at = 6.0;
    for (int i = 0; i < 60; ++i) {
        at += (i % 4 == 3 ? -1.0 : 1.0) / 60.0;
        targets.push_back(at);
    }
    return targets;
}

void measureDecodeSpeed(const QString& path)
{
    auto decoder = StreamDecoder::open(path.toStdString(), AVMEDIA_TYPE_VIDEO, 4);
    if (!decoder)
        return;
    ostrel::media::FramePtr frame(av_frame_alloc());
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = cpuSeconds();
    int frames = 0;
    while (decoder->next(frame.get())) {
        ++frames;
        av_frame_unref(frame.get());
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%-34s %6.0f fps   (%d frames, %.0f%% of one core)\n",
                "sustained decode 1080p60", frames / seconds, frames,
                100 * (cpuSeconds() - cpuBefore) / seconds);
}

void measurePlayback(MediaPlayer& player, float rate)
{
    timedSeek(player, 0.5);
    const uint64_t decodedBefore = player.decodedFrames();
    int shown = 0;
    int late = 0;
    VideoFrame last;
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = cpuSeconds();
    // When the player tells its time (every 30 ms while playing; a busy
    // machine makes them late): what a playhead following it sees.
    std::vector<double> reportedAtMs;
    const QMetaObject::Connection reports = QObject::connect(
        &player, &MediaPlayer::timeReported, [&] { reportedAtMs.push_back(double(timer.nsecsElapsed()) / 1e6); });
    player.setRate(rate);
    // The preview asks for the frame 60 times a second.
    while (timer.elapsed() < 4000 / rate) {
        const double now = player.currentTimeSeconds();
        const VideoFrame frame = player.frameAt(now);
        if (!(frame == last)) {
            ++shown;
            last = frame;
        }
        if (frame.isNull() || !frame.covers(now))
            ++late;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::usleep(16667);
    }
    const double wall = double(timer.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    QObject::disconnect(reports);
    player.pause();
    const QByteArray name = QStringLiteral("playing 1080p60 at %1x").arg(rate).toUtf8();
    std::printf("%-34s %6.1f frames shown/s, %llu decoded, %d of %d redraws behind, CPU %.0f%% of one core\n",
                name.constData(), shown / wall,
                static_cast<unsigned long long>(player.decodedFrames() - decodedBefore), late,
                int(wall * 60), 100 * cpu / wall);
    // The first report is that of the start, sent at once.
    std::vector<double> gaps;
    for (size_t i = 2; i < reportedAtMs.size(); ++i)
        gaps.push_back(reportedAtMs[i] - reportedAtMs[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    if (!gaps.empty())
        std::printf("%-34s every %5.1f ms median, shortest %5.1f, longest %5.1f   (%zu reports, the loop redrawing "
                    "60 times a second)\n",
                    "  time reports", gaps[gaps.size() / 2], gaps.front(), gaps.back(), reportedAtMs.size());
}

}  // namespace

int main(int argc, char** argv)
{
    ostrel::bench::startAsTheApplication();
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::printf("generating a %.0f s 1080p60 movie with a keyframe every second...\n", movieSeconds);
    const QString path = makeMovie(dir);
    if (path.isEmpty())
        return 1;
    auto opened = MediaItem::open(path);
    if (!std::holds_alternative<MediaItemPtr>(opened))
        return 1;
    MediaPlayer player;
    player.setMuted(true);
    player.replaceItem(std::get<MediaItemPtr>(opened));
    const double duration = player.durationSeconds();
    timedSeek(player, 0);

    std::mt19937 random(7);
    measureSeeks(player, "frame steps (±1 frame)", frameStepTargets());
    measureSeeks(player, "scrubbing near the playhead", scrubTargets(random, duration));
    std::uniform_real_distribution<double> anywhere(0.0, duration);
    std::vector<double> randomTargets;
    for (int i = 0; i < 60; ++i)
        randomTargets.push_back(anywhere(random));
    measureSeeks(player, "random seeks", randomTargets);
    measureDecodeSpeed(path);
    measurePlayback(player, 1.0f);
    measurePlayback(player, 4.0f);
    QFile load("/proc/loadavg");
    const QByteArray loadAverage = load.open(QIODevice::ReadOnly) ? load.readAll().trimmed() : "?";
    std::printf("machine: %d hardware threads, load average %s\n", QThread::idealThreadCount(),
                loadAverage.constData());
    std::printf("target: scrubbing near the playhead under 50 ms median\n");
    std::printf("peak memory: %ld KiB\n", ostrel::bench::peakMemoryKilobytes());
    return 0;
}
