// Export benchmark: a 20 s 1920×1080 60 fps recording with moving content, a
// pointer track with clicks and a microphone track is exported to MP4 with
// the default look, and the same source is transcoded by the ffmpeg command
// with the same encoder, preset and bit rate (the floor). Prints both times,
// their ratio and the exporter's frames per second per stage; then the same
// for the full look and for a GIF. Each movie's frame count and duration are
// checked afterwards (ffprobe). Needs an X display for GL (Xvfb). First, what
// turning one decoded 1080p picture into RGBA for the GPU costs on one core.
//
// With --zoom-progress, instead: the full look over a recording with a 2 s
// zoom whose motion is blurred, and how the export's progress moves through
// it.
//
// Usage: export_bench [seconds, default 20]
//        export_bench --zoom-progress [seconds, default 20]

#include "export/ComposerSceneBuilder.h"
#include "export/ExportError.h"
#include "export/ExportPipeline.h"
#include "export/GifEncoder.h"
#include "export/GpuFrameRenderer.h"
#include "export/PlainSceneBuilder.h"
#include "common/PeakMemory.h"
#include "common/PictureTiming.h"
#include "common/AppStartup.h"
#include "common/PageFaults.h"
#include "model/ZoomSegment.h"
#include "platform/media/YuvToRgbaConverter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <random>
#include <vector>

#include <sys/resource.h>

extern "C" {
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

using namespace ostrel;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFps = 60;
constexpr std::int64_t kBitrate = 12'000'000;

// User + system CPU seconds of this process (its own threads) or of its
// finished child processes: on a busy machine a fairer figure than the wall time.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool ffmpeg(const QStringList& arguments, double* seconds = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start("ffmpeg", QStringList{"-y", "-v", "error", "-nostdin"} + arguments);
    const bool ok = process.waitForFinished(-1) && process.exitCode() == 0;
    if (seconds)
        *seconds = timer.elapsed() / 1000.0;
    return ok;
}

struct Run {
    double seconds = 0;
    double cpu = 0;
    long long faults = 0; // minor page faults
    ExportPipeline::Statistics statistics;
    QString error;
};

// Runs the pipeline on a thread of its own that owns the GL context, as the exporter does.
Run exportMovie(const QString& input, const QString& output, const ExportSettings& settings,
                const ExportPipeline::Progress& onProgress = [](double) {})
{
    Run run;
    std::shared_ptr<GpuDevice> device = GpuDevice::createOffscreen();
    if (!device) {
        run.error = "no GL context (is DISPLAY set?)";
        return run;
    }
    QElapsedTimer timer;
    QThread* worker = QThread::create([&] {
        try {
            ExportPipeline::run(
                input, output, settings,
                [&](const ExportRenderSize& size) {
                    return GpuFrameRenderer::create(
                        device, size, settings.fps,
                        [&](GlCompositor& compositor) -> std::unique_ptr<ExportSceneBuilder> {
                            if (!settings.composer)
                                return std::make_unique<PlainSceneBuilder>(size.canvas, size.video, false);
                            return std::make_unique<ComposerSceneBuilder>(
                                ComposerSceneBuilder::Inputs{*settings.composer, settings.fps, false, {}, 0}, compositor);
                        });
                },
                onProgress, {}, &run.statistics);
        } catch (const ExportFailure& failure) {
            run.error = failure.message();
        } catch (const std::exception& error) {
            run.error = error.what();
        }
        device.reset();
    });
    device->moveToThread(worker);
    timer.start();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const long long faultsBefore = bench::minorPageFaults();
    worker->start();
    while (!worker->wait(20))
        QCoreApplication::processEvents();
    run.seconds = timer.elapsed() / 1000.0;
    run.cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    run.faults = bench::minorPageFaults() - faultsBefore;
    delete worker;
    return run;
}

// What the written movie holds: its decoded video frames and the video
// stream's duration, read back with ffprobe (after the timing).
struct Written {
    long long frames = -1;
    double seconds = -1;
};

Written probeWritten(const QString& path)
{
    QProcess process;
    process.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                              "stream=nb_read_frames,duration", "-of", "default=noprint_wrappers=1", path});
    Written written;
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return written;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("nb_read_frames="))
            written.frames = line.mid(15).toLongLong();
        else if (line.startsWith("duration="))
            written.seconds = line.mid(9).toDouble();
    }
    return written;
}

double floorCpu = 0;

void printRun(const char* name, const Run& run, double floor, const QString& output = {},
              long long expectedFrames = 0, double expectedSeconds = 0)
{
    if (!run.error.isEmpty()) {
        std::printf("%-22s failed: %s\n", name, qPrintable(run.error));
        return;
    }
    const auto& s = run.statistics;
    auto fps = [](long long frames, double seconds) { return seconds > 0 ? frames / seconds : 0.0; };
    std::printf("%-22s %7.2f s", name, run.seconds);
    if (floor > 0)
        std::printf("  (%.2f× the floor)", run.seconds / floor);
    std::printf("\n  cpu: %.2f s", run.cpu);
    if (floor > 0 && floorCpu > 0)
        std::printf(" (%.2f× the floor's %.2f s)", run.cpu / floorCpu, floorCpu);
    if (s.writtenFrames > 0)
        std::printf(", %.1f ms a frame; %.0f minor page faults a frame", run.cpu * 1000 / s.writtenFrames,
                    double(run.faults) / double(s.writtenFrames));
    std::printf("\n  frames: %lld decoded, %lld written, %lld passed as decoded planes\n", s.decodedFrames,
                s.writtenFrames, s.passedFrames);
    std::printf("  stage fps: decode %.1f, compose %.1f, encode %.1f; sound %.2f s; progress weighed in %.3f s\n",
                fps(s.decodedFrames, s.decodingSeconds), fps(s.writtenFrames, s.composingSeconds),
                fps(s.writtenFrames, s.encodingSeconds), s.soundSeconds, s.planningSeconds);
    if (output.isEmpty())
        return;
    // The timed export must have written the whole movie.
    const Written written = probeWritten(output);
    const bool whole = written.frames == expectedFrames && written.frames == s.writtenFrames
                    && std::abs(written.seconds - expectedSeconds) <= 1.0 / kFps;
    std::printf("  output: %lld frames, %.3f s (%s; expected %lld frames, %.3f s)\n", written.frames,
                written.seconds, whole ? "checked" : "WRONG", expectedFrames, expectedSeconds);
}

// A pointer circling the screen with a click every two seconds.
std::shared_ptr<const CursorTrack> circlingPointer(double seconds)
{
    RecordingMetadata metadata;
    metadata.displayWidth = kWidth;
    metadata.displayHeight = kHeight;
    metadata.displayPointWidth = kWidth;
    for (double t = 0; t < seconds; t += 1.0 / 120)
        metadata.moves.push_back({t, 0.5 + 0.3 * std::cos(t), 0.5 + 0.3 * std::sin(t)});
    for (double t = 1; t < seconds; t += 2)
        metadata.clicks.push_back({t, 0.5 + 0.3 * std::cos(t), 0.5 + 0.3 * std::sin(t), "left"});
    return CursorTrack::fromMetadata(metadata);
}

// The default look: the recording on its canvas with the pointer.
FrameComposer defaultLook(const ExportSettings& settings, double seconds)
{
    FrameComposer composer;
    composer.canvasSize = settings.canvasSize;
    composer.videoSize = QSizeF(kWidth, kHeight);
    composer.clips = settings.clips;
    composer.track = circlingPointer(seconds);
    composer.cursorVisible = true;
    // As the editor composes its own recordings, which are sRGB already.
    composer.videoP3ToSrgb = false;
    return composer;
}

// Everything a styled export carries: gradient, padding, rounded corners,
// shadow, click ripples, and a faded entry and exit in holds.
FrameComposer fullLook(const ExportSettings& settings, double seconds)
{
    FrameComposer composer = defaultLook(settings, seconds);
    composer.bgTop = {0.2f, 0.3f, 0.8f, 1};
    composer.bgBottom = {0.8f, 0.3f, 0.5f, 1};
    composer.bgAngle = 30;
    composer.paddingFraction = 0.06;
    composer.cornerRadiusPx = 24;
    composer.shadowOpacity = 0.5;
    composer.shadowSoftnessFraction = 0.04;
    composer.clickHighlight = true;
    composer.enterHold = composer.exitHold = true;
    composer.enterAnimation = composer.exitAnimation = CardAnimationType::Fade;
    composer.enterDuration = composer.exitDuration = 0.5;
    return composer;
}

// How the export's progress moves through a zoom: the full look over a
// `seconds` long recording with a 2 s zoom from its middle, motion-blurred
// where the camera moves. Prints the reports' count and the longest wait for
// a new report and for a new whole percent (what the sheet shows).
void progressThroughAZoom(const QString& source, const ExportSettings& base, double seconds)
{
    ExportSettings settings = base;
    settings.audioTracks.clear();
    FrameComposer composer = fullLook(settings, seconds);
    composer.motionBlur = true;
    ZoomSegment zoom;
    zoom.start = seconds / 2 - 1;
    zoom.end = seconds / 2 + 1;
    zoom.level = 2.0;
    composer.cameraTrack = std::make_shared<const CameraTrack>(std::vector<ZoomSegment>{zoom}, 2.0,
                                                               composer.track.get(), seconds,
                                                               [](QPointF point) { return point; });
    settings.composer = composer;
    QElapsedTimer clock;
    std::mutex mutex;
    std::vector<std::pair<double, double>> reports; // (seconds since start, progress)
    clock.start();
    const Run run = exportMovie(source, QDir::temp().filePath("zoom-progress.mp4"), settings, [&](double value) {
        std::lock_guard lock(mutex);
        reports.emplace_back(clock.elapsed() / 1000.0, value);
    });
    QFile::remove(QDir::temp().filePath("zoom-progress.mp4"));
    printRun("export with a 2 s zoom", run, 0);
    double longestReport = 0;
    double longestPercent = 0;
    double lastReport = 0;
    double lastPercentChange = 0;
    int percent = 0;
    int tenth = 0;
    std::printf("  seconds to each tenth:");
    for (const auto& [at, value] : reports) {
        for (; tenth < 10 && value >= (tenth + 1) / 10.0 - 1e-9; ++tenth)
            std::printf(" %.1f", at);
        longestReport = std::max(longestReport, at - lastReport);
        lastReport = at;
        if (int(value * 100) != percent) {
            longestPercent = std::max(longestPercent, at - lastPercentChange);
            lastPercentChange = at;
            percent = int(value * 100);
        }
    }
    std::printf("\n  progress: %zu reports; longest wait for a report %.2f s, for a new whole percent %.2f s\n",
                reports.size(), longestReport, longestPercent);
}

// A decoded picture to RGBA: the converter's two paths against swscale with
// exact rounding (what other formats get) and swscale's default rounding.
void timeRgbaConversions()
{
    std::vector<std::uint8_t> planes[3];
    std::mt19937 noise(5);
    for (int p = 0; p < 3; ++p) {
        planes[p].resize(p ? std::size_t(kWidth / 2) * (kHeight / 2) : std::size_t(kWidth) * kHeight);
        for (std::uint8_t& byte : planes[p])
            byte = std::uint8_t(noise() & 0xff);
    }
    std::vector<std::uint8_t> rgba(std::size_t(kWidth) * kHeight * 4);
    media::YuvToRgbaConverter::Planes source;
    for (int p = 0; p < 3; ++p) {
        source.data[p] = planes[p].data();
        source.stride[p] = p ? kWidth / 2 : kWidth;
    }
    const media::YuvToRgbaConverter::Setup setup{kWidth, kHeight, media::YuvToRgbaConverter::Matrix::Bt709, false};
    const media::YuvToRgbaConverter fast(setup);
    const media::YuvToRgbaConverter portable(setup, media::YuvToRgbaConverter::Path::Portable);
    const double fastMs = bench::millisecondsPerPicture([&] { fast.convert(source, rgba.data(), kWidth * 4); });
    const double portableMs
        = bench::millisecondsPerPicture([&] { portable.convert(source, rgba.data(), kWidth * 4); });
    auto swscaleMs = [&](int flags) {
        SwsContext* scaler = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, kWidth, kHeight, AV_PIX_FMT_RGBA,
                                            flags, nullptr, nullptr, nullptr);
        const std::uint8_t* from[4] = {planes[0].data(), planes[1].data(), planes[2].data(), nullptr};
        const int fromStride[4] = {kWidth, kWidth / 2, kWidth / 2, 0};
        std::uint8_t* to[4] = {rgba.data(), nullptr, nullptr, nullptr};
        const int toStride[4] = {kWidth * 4, 0, 0, 0};
        const double ms = bench::millisecondsPerPicture(
            [&] { sws_scale(scaler, from, fromStride, 0, kHeight, to, toStride); });
        sws_freeContext(scaler);
        return ms;
    };
    const double exactMs = swscaleMs(SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT);
    const double roughMs = swscaleMs(SWS_BILINEAR);
    std::printf("4:2:0 to RGBA, one 1080p picture on one core: %.2f ms (%s), portable path %.2f ms, "
                "swscale exact %.2f ms, swscale rounding short %.2f ms\n",
                fastMs, fast.vectorised() ? "AVX2" : "no AVX2 here", portableMs, exactMs, roughMs);
}

} // namespace

int main(int argc, char** argv)
{
    ostrel::bench::startAsTheApplication();
    QGuiApplication app(argc, argv);
    av_log_set_level(AV_LOG_ERROR);
    const bool zoomOnly = argc > 1 && QByteArray(argv[1]) == "--zoom-progress";
    const double seconds = argc > 1 && !zoomOnly ? std::atof(argv[1]) : zoomOnly && argc > 2 ? std::atof(argv[2]) : 20.0;
    timeRgbaConversions();
    QTemporaryDir dir;
    const QString source = dir.filePath("recording.mp4");
    const QString microphone = dir.filePath("microphone.m4a");
    std::printf("making a %.0f s %dx%d %d fps source…\n", seconds, kWidth, kHeight, kFps);
    if (!ffmpeg({"-f", "lavfi", "-i", QString("testsrc2=s=%1x%2:r=%3:d=%4").arg(kWidth).arg(kHeight).arg(kFps).arg(seconds),
                 "-c:v", "libx264", "-preset", "veryfast", "-g", "60", "-pix_fmt", "yuv420p", source})
        || !ffmpeg({"-f", "lavfi", "-i", QString("sine=f=440:r=48000:d=%1").arg(seconds), "-c:a", "aac", microphone})) {
        std::fprintf(stderr, "could not make the source\n");
        return 1;
    }

    ExportSettings settings;
    settings.canvasSize = QSizeF(kWidth, kHeight);
    settings.fps = kFps;
    Clip clip;
    clip.start = 0;
    clip.end = seconds;
    settings.clips = {clip};
    settings.bitrate = kBitrate;
    if (zoomOnly) {
        progressThroughAZoom(source, settings, seconds);
        return 0;
    }

    double floor = 0;
    const double childCpu = cpuSeconds(RUSAGE_CHILDREN);
    if (!ffmpeg({"-i", source, "-i", microphone, "-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-preset",
                 "veryfast", "-b:v", QString::number(kBitrate), "-c:a", "aac", "-movflags", "+faststart",
                 dir.filePath("floor.mp4")},
                &floor)) {
        std::fprintf(stderr, "the ffmpeg floor failed\n");
        return 1;
    }
    floorCpu = cpuSeconds(RUSAGE_CHILDREN) - childCpu;
    std::printf("%-22s %7.2f s (cpu %.2f s)\n", "ffmpeg floor", floor, floorCpu);

    settings.audioTracks = {{microphone, 0, 1}};
    settings.composer = defaultLook(settings, seconds);
    const long long frames = std::llround(seconds * kFps);
    printRun("export, default look", exportMovie(source, dir.filePath("default.mp4"), settings), floor,
             dir.filePath("default.mp4"), frames, seconds);
    // The full look's entry and exit holds add their half seconds.
    settings.composer = fullLook(settings, seconds);
    const double held = seconds + settings.composer->enterDuration + settings.composer->exitDuration;
    printRun("export, full look", exportMovie(source, dir.filePath("full.mp4"), settings), floor,
             dir.filePath("full.mp4"), std::llround(held * kFps), held);
    settings.composer = defaultLook(settings, seconds);

    ExportSettings gif = settings;
    gif.canvasSize = QSizeF(640, 360);
    gif.fps = 15;
    gif.audioTracks.clear();
    gif.composer->canvasSize = gif.canvasSize;
    const Run movieStage = exportMovie(source, dir.filePath("gif-stage.mp4"), gif);
    printRun("GIF movie stage", movieStage, 0);
    QElapsedTimer timer;
    timer.start();
    const bool written = videoToGif(dir.filePath("gif-stage.mp4"), dir.filePath("out.gif"), 15, {});
    std::printf("%-22s %7.2f s (%s, %lld KB)\n", "GIF encoding 640x360", timer.elapsed() / 1000.0,
                written ? "written" : "failed", (long long)QFileInfo(dir.filePath("out.gif")).size() / 1024);
    std::printf("peak memory: %ld KiB\n", ostrel::bench::peakMemoryKilobytes());
    return 0;
}
