// Sustained redraws per second of the live preview (a 1280 × 720 widget
// showing the default look over a playing 1080p60 movie) and the CPU it uses,
// then the cost of bringing one 1080p 4:2:0 picture to the GPU both ways (the
// planes converted by a GL pass, or converted to RGBA on the CPU and
// uploaded) and the way the preview takes on this driver. Needs an X display with GL 3.3 and the ffmpeg
// command (the movie is generated with a lavfi source).
// Usage: preview_bench [--seconds N]
#include "compose/gpu/GpuFramebuffer.h"
#include "preview/GlPreviewView.h"
#include "preview/VideoFrameTexture.h"
#include "common/PeakMemory.h"
#include "common/AppStartup.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace ostrel;

namespace {

// User and system time summed over all threads of the process, so the difference between two
// readings can exceed the wall time that passed when several threads decode at once.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// Runs the event loop for the given time instead of sleeping, so that repaints, window exposure
// and whatever the player posts to this thread are handled meanwhile. The deadline is looked at
// only between passes, so a slow handler can make the wait longer than asked.
void spin(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Returns an empty path when ffmpeg does not start, runs past five minutes or exits with an error;
// main checks for that before going on. With 60 pictures a second, "-g 60" puts at most one second
// between keyframes.
QString makeMovie(const QTemporaryDir& dir, int seconds)
{
    const QString path = dir.filePath("source.mp4");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                            QStringLiteral("testsrc2=s=1920x1080:r=60:d=%1").arg(seconds), "-c:v", "libx264",
                            "-preset", "ultrafast", "-g", "60", "-pix_fmt", "yuv420p", path});
    if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0)
        return {};
    return path;
}

// A single clip spans the whole duration. The two gradient colours are also written in the state
// that defaultEditor returns, so change both together.
FrameComposer defaultLook(QSizeF canvas, QSizeF video, double duration)
{
    FrameComposer c;
    c.canvasSize = canvas;
    c.videoSize = video;
    c.clips = {Clip{QUuid::createUuid(), 0, duration, std::nullopt}};
    c.paddingFraction = 0.06;
    c.cornerRadiusPx = 12;
    c.shadowOpacity = 0.35;
    c.shadowSoftnessFraction = 0.04;
    c.shadowOffsetY = 0.01;
    c.bgTop = {0.36f, 0.42f, 0.95f, 1};
    c.bgBottom = {0.85f, 0.45f, 0.75f, 1};
    c.bgAngle = 45;
    c.videoP3ToSrgb = false;
    return c;
}

// Both callbacks are called after this function has returned, so the duration is captured by
// value. The canvas and video sizes are not fixed here: they come in with each call to
// makeComposer.
PreviewEditor defaultEditor(double duration)
{
    PreviewEditor editor;
    editor.state = [] {
        PreviewEditorState state;
        state.bgType = BackgroundType::Gradient;
        state.bgTop = QColor::fromRgbF(0.36f, 0.42f, 0.95f);
        state.bgBottom = QColor::fromRgbF(0.85f, 0.45f, 0.75f);
        return state;
    };
    editor.makeComposer = [duration](QSizeF canvas, QSizeF video) { return defaultLook(canvas, video, duration); };
    return editor;
}

// The redraw alone, into an offscreen 1280 × 720 target, GPU work waited for:
// what the widget's own presentation adds is the difference to the figure above.
void measureRedraw(player::MediaPlayer& player)
{
    auto device = GpuDevice::createOffscreen();
    if (!device)
        return;
    auto coordinator = GlPreviewCoordinator::create(device, &player, nullptr, defaultEditor(player.durationSeconds()));
    auto target = GpuFramebuffer::create(QSize(1280, 720));
    if (!coordinator || !target)
        return;
    constexpr int runs = 30;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        // Each run asks for the next picture of the 60 fps movie, from 0 to 29/60 s, so that a
        // redraw cannot reuse the one before. The seek and the 40 ms given to it stay outside the
        // timer.
        player.seek(i / 60.0);
        spin(40);
        QElapsedTimer timer;
        timer.start();
        coordinator->draw(target->target());
        // GL calls may return before the GPU has done the work; without this wait the timer would
        // stop at the handing over of commands.
        coordinator->compositor().finish();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("one redraw offscreen 1280x720 with a new 1080p frame (median of %d): %.2f ms\n", runs, times[runs / 2]);
    // Released by hand to fix the order: left to the end of the scope, the target would go before
    // the coordinator. The device reference is still held here.
    coordinator.reset();
    target.reset();
}

void measurePreview(player::MediaPlayer& player, int seconds)
{
    GlPreviewView view(&player, nullptr, defaultEditor(player.durationSeconds()));
    view.resize(1280, 720);
    view.show();
    // The native window handle may not exist at first, hence the null test. After five seconds the
    // wait is given up, and the coordinator check below decides whether to go on.
    QDeadlineTimer exposed(5000);
    while (!(view.windowHandle() && view.windowHandle()->isExposed()) && !exposed.hasExpired())
        spin(10);
    spin(500);
    if (!view.coordinator()) {
        std::printf("preview: no compositor on this display\n");
        return;
    }
    player.play();
    // The start of playback is left out of the figures: the counters are first read after this.
    spin(300);
    const long long startFrames = view.coordinator()->frameCount();
    const uint64_t startDecoded = player.decodedFrames();
    const double startCpu = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    spin(seconds * 1000);
    // The rates are divided by the measured time, not the requested one, since spin can overshoot.
    // Two CPU seconds over five elapsed print as 40 % of one core, 0.40 cores.
    const double elapsed = wall.elapsed() / 1000.0;
    const double cpu = cpuSeconds() - startCpu;
    const long long frames = view.coordinator()->frameCount() - startFrames;
    player.pause();
    std::printf("preview 1280x720, default look, 1080p60 source playing: %.1f redraws/s (target %d), "
                "%.1f source frames decoded/s, CPU %.0f %% of one core (%.2f cores)\n",
                frames / elapsed, GlPreviewView::framesPerSecond, (player.decodedFrames() - startDecoded) / elapsed,
                100 * cpu / elapsed, cpu / elapsed);
}

void measureUpload(const player::VideoFrame& frame)
{
    auto device = GpuDevice::createOffscreen();
    if (!device)
        return;
    std::printf("renderer: %s\n", qPrintable(device->rendererName()));
    VideoFrameTexture gpu(device, VideoFrameTexture::Conversion::Gpu);
    VideoFrameTexture cpu(device, VideoFrameTexture::Conversion::Cpu);
    QOpenGLExtraFunctions* gl = device->gl();
    constexpr int runs = 30;
    std::vector<double> shader;
    std::vector<double> cpuTimes;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        GpuTextureRef texture = gpu.upload(frame);
        // Waits for the GPU, so that this upload is counted in full and none of it runs on into
        // the CPU timing that follows.
        gl->glFinish();
        shader.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        GpuTextureRef converted = cpu.upload(frame);
        gl->glFinish();
        cpuTimes.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(shader.begin(), shader.end());
    std::sort(cpuTimes.begin(), cpuTimes.end());
    // Built without naming a conversion, only to ask which one it settles on with this driver;
    // nothing is uploaded through it.
    VideoFrameTexture preview(device);
    std::printf("1080p picture to the GPU (median of %d): YUV planes + GL conversion %.2f ms, "
                "RGBA converted on the CPU + upload %.2f ms; the preview takes %s\n",
                runs, shader[runs / 2], cpuTimes[runs / 2],
                preview.conversion() == VideoFrameTexture::Conversion::Gpu ? "the GL conversion" : "the CPU way");
    // The textures above are destroyed on return, and GL objects can only be deleted with their
    // context current.
    device->makeCurrent();
}

} // namespace

int main(int argc, char** argv)
{
    ostrel::bench::startAsTheApplication();
    QApplication app(argc, argv);
    int seconds = 5;
    const QStringList args = app.arguments();
    // Text that is not a number converts to 0 and is raised to 1; an option with no value after it
    // leaves the default of 5.
    if (int at = int(args.indexOf("--seconds")); at >= 0 && at + 1 < args.size())
        seconds = std::max(1, args[at + 1].toInt());
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::printf("needs an X display\n");
        return 1;
    }
    QTemporaryDir dir;
    // Three seconds more than are measured, so playback does not reach the end: by default the
    // movie lasts 8 s, and about 5.3 s of it are played.
    const QString movie = makeMovie(dir, seconds + 3);
    auto opened = player::MediaItem::open(movie);
    if (movie.isEmpty() || !std::holds_alternative<player::MediaItemPtr>(opened)) {
        std::printf("could not make or open the source movie\n");
        return 1;
    }
    player::MediaPlayer player;
    player.setMuted(true);
    player.replaceItem(std::get<player::MediaItemPtr>(opened));
    QDeadlineTimer ready(5000);
    // A timeout here is not fatal: the upload measurement below is skipped if there is still no
    // picture.
    while (player.currentFrame().isNull() && !ready.hasExpired())
        spin(10);
    std::printf("threads: %d\n", QThread::idealThreadCount());
    measurePreview(player, seconds);
    player.seek(0);
    spin(300);
    if (!player.currentFrame().isNull())
        measureUpload(player.currentFrame());
    measureRedraw(player);
    std::printf("peak memory: %ld KiB\n", ostrel::bench::peakMemoryKilobytes());
    return 0;
}
