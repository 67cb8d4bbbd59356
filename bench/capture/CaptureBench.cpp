// Times the conversion of one 1920×1080 BGRX picture to 4:2:0 first (the
// writer's converter on its vector and portable paths, and swscale as
// x11grab runs it), then records 10 s of a moving 1920×1080 scene on a private Xvfb with our screen
// recorder and with ffmpeg's x11grab at the same encoder settings, on all
// cores, pinned to two, and pinned to two that busy loops of the bench's own
// compete for (a busy machine: both recorders in turn under the same load,
// a few rounds, since others' load on the machine comes and goes), and
// prints frames captured, frames dropped and the CPU seconds each used, and
// for our recorder its first second picture by picture (pictures in it, when
// the second picture came, the largest gap between two).
// Before that it kills recordings mid-way and prints the seconds each kill
// lost (KillLoss.h). A program that prints figures, not a test.
//
// Environment: OSTREL_BENCH_CPUS the two CPUs (default 0,1),
// OSTREL_BENCH_BUSY the busy loops on them (default 2), OSTREL_BENCH_ROUNDS
// the rounds of the busy row (default 3).
//
//   capture_bench            run everything
//   capture_bench --busy     only the rows on two busy CPUs
//   capture_bench --kills    only the seconds lost by killed recordings
//   capture_bench --scene    (internal) draw the moving scene on DISPLAY
//   capture_bench --record   (internal) record 10 s with ScreenRecorder
//   capture_bench --record-until-killed FOLDER  (internal) record until killed

#include "KillLoss.h"
#include "MovingScene.h"

#include "capture/BusyCpu.h"
#include "capture/MovieProbe.h"
#include "capture/ScreenRecorder.h"
#include "common/PictureTiming.h"
#include "common/AppStartup.h"
#include "common/FutureWait.h"
#include "common/PageFaults.h"
#include "platform/media/Yuv420Converter.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kSeconds = 10;

struct Run {
    double cpuSeconds = 0;
    double wallSeconds = 0;
    long peakKilobytes = 0;  // the command's peak resident memory
    std::string output;  // stdout and stderr together
};

// Runs a command to its end and measures the CPU it and its threads used.
Run measure(const std::vector<std::string>& command)
{
    char outputPath[] = "/tmp/ostrel-bench-XXXXXX";
    const int outputFd = mkstemp(outputPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    posix_spawn_file_actions_adddup2(&actions, outputFd, 2);
    std::vector<char*> argv;
    for (const auto& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    Run run;
    QElapsedTimer wall;
    wall.start();
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec
            + usage.ru_stime.tv_usec / 1e6;
        run.peakKilobytes = usage.ru_maxrss;
    }
    run.wallSeconds = wall.elapsed() / 1000.0;
    posix_spawn_file_actions_destroy(&actions);
    QFile file(QString::fromLocal8Bit(outputPath));
    if (file.open(QIODevice::ReadOnly))
        run.output = file.readAll().toStdString();
    ::close(outputFd);
    ::unlink(outputPath);
    return run;
}

long long lastNumberAfter(const std::string& text, const char* key)
{
    const QRegularExpression pattern(QString(key) + "\\s*(\\d+)");
    long long value = -1;
    auto matches = pattern.globalMatch(QString::fromStdString(text));
    while (matches.hasNext())
        value = matches.next().captured(1).toLongLong();
    return value;
}

// CPU seconds so far of this process's threads, summed by thread name: the
// capture, conversion and encoder threads name themselves (the encoder's
// own threads inherit its name).
std::string cpuByThreadName()
{
    std::map<QString, double> seconds;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file("/proc/self/task/" + task + "/stat");
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString stat = QString::fromLatin1(file.readAll());
        const int open = stat.indexOf('('), close = stat.lastIndexOf(')');
        const QStringList fields = stat.mid(close + 2).split(' ');
        if (open < 0 || close < 0 || fields.size() < 13)
            continue;
        // After the name: state is field 0, utime field 11, stime field 12.
        seconds[stat.mid(open + 1, close - open - 1)] +=
            (fields[11].toDouble() + fields[12].toDouble()) / double(ticksPerSecond);
    }
    std::string text;
    for (const auto& [name, cpu] : seconds)
        text += QString("  %1 %2").arg(name).arg(cpu, 0, 'f', 2).toStdString();
    return text;
}

int recordWithScreenRecorder(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Ostrel");
    ostrel::ScreenRecorder recorder;
    QObject::connect(&recorder, &ostrel::ScreenRecorder::lastErrorChanged, [&] {
        if (recorder.lastError())
            std::fprintf(stderr, "error: %s\n", qPrintable(*recorder.lastError()));
    });
    ostrel::bench::waitFor(recorder.refreshDisplays());
    ostrel::bench::waitFor(
        recorder.start(ostrel::CaptureTarget{ostrel::CaptureTarget::FullScreen{*recorder.selectedDisplayID()}}));
    const long long faultsAtStart = ostrel::bench::minorPageFaults();
    QEventLoop loop;
    QTimer::singleShot(kSeconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const long long faults = ostrel::bench::minorPageFaults() - faultsAtStart;
    const std::string threads = cpuByThreadName();
    const QString movie = recorder.currentPath();
    ostrel::bench::waitFor(recorder.stop(false));
    const auto statistics = recorder.statistics();
    // The recording's first second, picture by picture: what its start costs.
    const auto probe = ostrel::test::MovieProbe::read(movie);
    int firstSecond = 0;
    double secondPictureMs = -1, largestGapMs = 0;
    for (std::size_t i = 0; i < probe.frames.size() && probe.frames[i].seconds < 1.0; ++i) {
        ++firstSecond;
        if (i == 0)
            continue;
        const double gapMs = (probe.frames[i].seconds - probe.frames[i - 1].seconds) * 1000;
        if (i == 1)
            secondPictureMs = gapMs;
        largestGapMs = std::max(largestGapMs, gapMs);
    }
    std::printf("first second: pictures %d second picture after %.0f ms largest gap %.0f ms\n", firstSecond,
                secondPictureMs, largestGapMs);
    std::printf("captured %lld dropped %lld (late ticks %lld)\n", (long long)statistics.framesCaptured,
                (long long)statistics.framesDropped, (long long)statistics.ticksMissed);
    std::printf("page faults while recording: %lld\n", faults);
    std::printf("threads:%s\n", threads.c_str());
    return 0;
}

void timeConversions()
{
    constexpr int kWidth = 1920, kHeight = 1080;
    std::vector<uint8_t> screen(size_t(kWidth) * kHeight * 4);
    std::mt19937 noise(5);
    for (uint8_t& byte : screen)
        byte = uint8_t(noise());
    std::vector<uint8_t> yuv(size_t(kWidth) * kHeight * 3 / 2);
    uint8_t* planes[4] = {yuv.data(), yuv.data() + kWidth * kHeight, yuv.data() + kWidth * kHeight * 5 / 4, nullptr};
    int strides[4] = {kWidth, kWidth / 2, kWidth / 2, 0};
    ostrel::media::Yuv420Converter::Setup setup;
    setup.width = kWidth;
    setup.height = kHeight;
    ostrel::media::Yuv420Converter::Planes target;
    for (int i = 0; i < 3; ++i) {
        target.data[i] = planes[i];
        target.stride[i] = strides[i];
    }
    const ostrel::media::Yuv420Converter fast(setup);
    const ostrel::media::Yuv420Converter portable(setup, ostrel::media::Yuv420Converter::Path::Portable);
    const double fastMs = ostrel::bench::millisecondsPerPicture([&] { fast.convert(screen.data(), kWidth * 4, target); });
    const double portableMs = ostrel::bench::millisecondsPerPicture([&] { portable.convert(screen.data(), kWidth * 4, target); });
    SwsContext* scaler = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGR0, kWidth, kHeight, AV_PIX_FMT_YUV420P,
                                        SWS_BICUBIC, nullptr, nullptr, nullptr);
    const uint8_t* source[4] = {screen.data(), nullptr, nullptr, nullptr};
    const int sourceStrides[4] = {kWidth * 4, 0, 0, 0};
    const double swscaleMs = ostrel::bench::millisecondsPerPicture(
        [&] { sws_scale(scaler, source, sourceStrides, 0, kHeight, planes, strides); });
    sws_freeContext(scaler);
    std::printf("BGRX to 4:2:0, one 1080p picture on one core: %.2f ms (%s), portable path %.2f ms, swscale %.2f ms\n",
                fastMs, fast.vectorised() ? "AVX2" : "no AVX2 here", portableMs, swscaleMs);
}

// The CPUs of a list such as "0,1".
std::vector<int> cpuList(const std::string& cpus)
{
    std::vector<int> list;
    for (const QString& cpu : QString::fromStdString(cpus).split(',', Qt::SkipEmptyParts))
        list.push_back(cpu.toInt());
    return list;
}

std::string environmentOr(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::string startXvfb(QProcess& xvfb)
{
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"});
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    while (!output.contains('\n') && timer.elapsed() < 10000) {
        xvfb.waitForReadyRead(100);
        output += xvfb.readAllStandardOutput();
    }
    return ":" + output.trimmed().toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--scene")
        return ostrel::bench::runMovingScene();
    ostrel::bench::startAsTheApplication();
    if (argc > 1 && std::string(argv[1]) == "--record")
        return recordWithScreenRecorder(argc, argv);
    if (argc > 2 && std::string(argv[1]) == "--record-until-killed")
        return ostrel::bench::recordUntilKilled(argc, argv, argv[2]);

    const bool busyOnly = argc > 1 && std::string(argv[1]) == "--busy";
    const bool killsOnly = argc > 1 && std::string(argv[1]) == "--kills";
    if (!busyOnly && !killsOnly)
        timeConversions();
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    ::setenv("XDG_DATA_HOME", qPrintable(scratch.path()), 1);  // keep the movies out of the user's folder
    QProcess xvfb;
    const std::string display = startXvfb(xvfb);
    ::setenv("DISPLAY", display.c_str(), 1);
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string cpus = environmentOr("OSTREL_BENCH_CPUS", "0,1");
    QProcess scene;
    auto startScene = [&] {
        scene.start(QCoreApplication::applicationFilePath(), {"--scene"});
        scene.waitForStarted();
        QThread::sleep(1);
    };
    if (!busyOnly) {
        // Starved on the last of the two CPUs.
        ostrel::bench::reportKillLoss(self, QString::fromStdString(cpus).split(',').last().toInt(), startScene);
    } else {
        startScene();
    }
    if (killsOnly) {
        scene.kill();
        scene.waitForFinished();
        xvfb.terminate();
        xvfb.waitForFinished();
        return 0;
    }

    const std::string movie = (scratch.path() + "/ffmpeg.mov").toStdString();
    std::printf("%-10s %-14s %10s %10s %10s %10s %12s\n", "cores", "recorder", "captured", "dropped", "cpu s", "wall s",
                "peak KiB");
    struct Totals {
        long long ours = 0, grabbed = 0;
    };
    auto runBoth = [&](const std::vector<std::string>& prefix, const char* cores, Totals* totals) {
        auto ours = prefix;
        ours.insert(ours.end(), {self, "--record"});
        const Run recorder = measure(ours);
        const long long ourDrops = lastNumberAfter(recorder.output, "dropped");
        std::printf("%-10s %-14s %10lld %10lld %10.2f %10.2f %12ld\n", cores, "ostrel",
                    lastNumberAfter(recorder.output, "captured"), ourDrops,
                    recorder.cpuSeconds, recorder.wallSeconds, recorder.peakKilobytes);
        std::printf("%35s late ticks of the capture thread: %lld\n", "", lastNumberAfter(recorder.output, "ticks"));
        std::printf("%35s minor page faults a captured picture: %.0f\n", "",
                    double(lastNumberAfter(recorder.output, "page faults while recording:"))
                        / double(std::max(1LL, lastNumberAfter(recorder.output, "captured"))));
        if (const auto at = recorder.output.find("first second:"); at != std::string::npos)
            std::printf("%35s %s\n", "", recorder.output.substr(at, recorder.output.find('\n', at) - at).c_str());
        if (const auto at = recorder.output.find("threads:"); at != std::string::npos)
            std::printf("%35s cpu s by thread before stopping:%s", "",
                        recorder.output.substr(at + 8, recorder.output.find('\n', at) - at - 7).c_str());
        if (recorder.output.find("error:") != std::string::npos)
            std::printf("%s", recorder.output.c_str());

        auto ffmpeg = prefix;
        ffmpeg.insert(ffmpeg.end(),
                      {"ffmpeg", "-hide_banner", "-nostdin", "-y", "-f", "x11grab", "-framerate", "60", "-video_size",
                       "1920x1080", "-draw_mouse", "0", "-i", display, "-t", std::to_string(kSeconds),
                       "-fps_mode", "passthrough", "-c:v",
                       "libx264", "-preset", "superfast", "-crf", "18", "-g", "60", "-bf", "0", "-pix_fmt",
                       "yuv420p", "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709",
                       "-movflags", "frag_keyframe+empty_moov+default_base_moof", movie});
        const Run grab = measure(ffmpeg);
        // Every picture x11grab took is kept as it came (passthrough): the
        // frame count is what it captured; the rest of the 600 due it missed
        // while it waited for its encoder.
        const long long frames = lastNumberAfter(grab.output, "frame=");
        std::printf("%-10s %-14s %10lld %10lld %10.2f %10.2f %12ld\n", cores, "ffmpeg x11grab", frames,
                    kSeconds * 60LL - frames, grab.cpuSeconds, grab.wallSeconds, grab.peakKilobytes);
        if (grab.cpuSeconds > 0)
            std::printf("%35s cpu ours / x11grab: %.2f\n", "", recorder.cpuSeconds / grab.cpuSeconds);
        if (totals) {
            totals->ours += ourDrops;
            totals->grabbed += kSeconds * 60LL - frames;
        }
    };
    if (!busyOnly) {
        runBoth({}, "all", nullptr);
        runBoth({"taskset", "-c", cpus}, "2 (pinned)", nullptr);
    }
    {
        const int loops = std::stoi(environmentOr("OSTREL_BENCH_BUSY", "2"));
        const int rounds = std::stoi(environmentOr("OSTREL_BENCH_ROUNDS", "3"));
        std::printf("two busy CPUs: %s, %d busy loops on them, both recorders in turn, %d rounds\n", cpus.c_str(),
                    loops, rounds);
        // Busy loops on the two CPUs, at the same priority as the recorders:
        // what a build on the same cores does to them.
        const ostrel::test::BusyCpu load(cpuList(cpus), loops);
        Totals totals;
        for (int round = 0; round < rounds; ++round)
            runBoth({"taskset", "-c", cpus}, "2 (busy)", &totals);
        std::printf("dropped in all %d rounds on two busy CPUs: ostrel %lld, ffmpeg x11grab %lld (of %lld due each)\n",
                    rounds, totals.ours, totals.grabbed, rounds * kSeconds * 60LL);
    }
    scene.kill();
    scene.waitForFinished();
    xvfb.terminate();
    xvfb.waitForFinished();
    return 0;
}
