// Measures what opening a one-hour recording costs the editor before its
// first frame: decoding the metadata, building the cursor track, generating
// the zoom segments and building the camera track. Prints each figure and the
// peak memory; the whole load should stay under half a second.

#include "compose/tracks/CameraTrack.h"
#include "compose/tracks/CursorTrack.h"
#include "compose/tracks/ZoomSegmentGenerator.h"
#include "editor/EditorModel.h"
#include "common/PeakMemory.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

using namespace ostrel;

namespace {

constexpr double kRecordingSeconds = 60 * 60;
constexpr int kSampleRate = 60;
constexpr int kClicks = 2000;
constexpr int kKeyPresses = 5000;
constexpr int kCursorShapes = 20;

// A pointer that travels to a new spot over half a second, rests a few
// seconds with a little jitter, and so on; clicks and shape changes spread
// over the hour.
RecordingMetadata oneHourRecording()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(0.05, 0.95);
    std::uniform_real_distribution<double> restSeconds(1.0, 10.0);
    std::normal_distribution<double> jitter(0.0, 0.0005);

    RecordingMetadata source;
    source.displayWidth = 2880;
    source.displayHeight = 1800;
    source.displayPointWidth = 1440;
    const int samples = static_cast<int>(kRecordingSeconds * kSampleRate);
    source.moves.reserve(samples);
    double x = 0.5;
    double y = 0.5;
    double fromX = x;
    double fromY = y;
    double toX = x;
    double toY = y;
    double legStart = 0;
    double restUntil = 0;
    for (int i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        if (t >= restUntil + 0.5) {
            fromX = toX;
            fromY = toY;
            toX = place(random);
            toY = place(random);
            legStart = t;
            restUntil = t + 0.5 + restSeconds(random);
        }
        const double progress = std::min(1.0, (t - legStart) / 0.5);
        x = fromX + (toX - fromX) * progress + jitter(random);
        y = fromY + (toY - fromY) * progress + jitter(random);
        source.moves.push_back({t, x, y});
    }
    // Clicks come in bursts of five, a quarter of a second apart.
    const int bursts = kClicks / 5;
    for (int burst = 0; burst < bursts; ++burst) {
        const std::size_t first = static_cast<std::size_t>(burst) * samples / bursts + 40;
        for (std::size_t i = 0; i < 5; ++i) {
            const auto& move = source.moves[first + i * kSampleRate / 4];
            source.clicks.push_back({move.t, move.x, move.y, i == 4 ? "right" : "left"});
        }
    }
    source.keys.emplace();
    for (int i = 0; i < kKeyPresses; ++i)
        source.keys->push_back({i * kRecordingSeconds / kKeyPresses, i % 3 == 0 ? "\u2318S" : "A", true});
    const std::string png(1400, 'A');
    source.cursorShapes.emplace();
    for (int i = 0; i < kCursorShapes; ++i)
        source.cursorShapes->push_back({"iVBORw0KGgo/" + png + std::to_string(i), 32, 32, 4, 4});
    source.cursorShapeFrames.emplace();
    for (int i = 0; i < 360; ++i)
        source.cursorShapeFrames->push_back({i * 10.0, i % kCursorShapes});
    return source;
}

// The file's text, encoded in a child process so that the encoder's memory
// does not count towards the load's peak.
std::string metadataFileText()
{
    std::FILE* file = std::tmpfile();
    if (!file)
        std::abort();
    const pid_t child = fork();
    if (child == 0) {
        const RecordingMetadata source = oneHourRecording();
        std::printf("recording: %.0f s, %zu pointer samples, %zu clicks, %zu key presses, %zu cursor shapes\n",
            kRecordingSeconds, source.moves.size(), source.clicks.size(), source.keys->size(),
            source.cursorShapes->size());
        const std::string text = source.encode();
        std::fwrite(text.data(), 1, text.size(), file);
        std::fflush(file);
        std::fflush(stdout);
        std::_Exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
    std::string text;
    std::rewind(file);
    char buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    std::fclose(file);
    return text;
}

double cpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Wall time and this process's CPU time of each step and of the whole load;
// on a busy machine the CPU time is the steadier figure.
class Stopwatch {
public:
    void start()
    {
        wallStart_ = std::chrono::steady_clock::now();
        cpuStart_ = cpuMilliseconds();
    }
    void stop(const char* step, const std::string& note = {})
    {
        const double wall
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart_).count();
        const double cpu = cpuMilliseconds() - cpuStart_;
        wallTotal_ += wall;
        cpuTotal_ += cpu;
        print(step, wall, cpu, note);
    }
    void total() const { print("whole load", wallTotal_, cpuTotal_, "target under 500 ms"); }

private:
    static void print(const char* step, double wall, double cpu, const std::string& note)
    {
        std::printf("%-24s %8.1f ms wall %8.1f ms cpu  %s\n", step, wall, cpu, note.c_str());
    }

    std::chrono::steady_clock::time_point wallStart_;
    double cpuStart_ = 0;
    double wallTotal_ = 0;
    double cpuTotal_ = 0;
};

constexpr int kSnapshots = 600;
constexpr QSizeF kCanvas{1920, 1080};
constexpr QSizeF kVideo{2880, 1800};

// Keeps a result alive so the measured work is not optimised away.
void keep(double value)
{
    static volatile double sink = 0;
    sink = sink + value;
}

QPointF wholeVideo(QPointF uv)
{
    return uv;
}

} // namespace

int main()
{
    const std::string text = metadataFileText();
    std::printf("metadata file: %.1f MB\n", static_cast<double>(text.size()) / 1e6);
    std::ifstream loadAverage("/proc/loadavg");
    std::string load;
    std::getline(loadAverage, load);
    std::printf("machine load average: %s\n", load.empty() ? "?" : load.c_str());
    std::printf("peak memory before loading: %ld KiB\n", ostrel::bench::peakMemoryKilobytes());

    Stopwatch watch;
    watch.start();
    const RecordingMetadata metadata = RecordingMetadata::decode(text);
    watch.stop("decode metadata");

    watch.start();
    auto track = CursorTrack::fromMetadata(metadata);
    watch.stop("build cursor track");

    watch.start();
    std::vector<ZoomSegment> segments = ZoomSegmentGenerator::generate(*track);
    watch.stop("generate zoom segments", std::to_string(segments.size()) + " segments");
    // As the editor does with its level for new segments.
    for (ZoomSegment& segment : segments)
        segment.level = 1.8;

    watch.start();
    const CameraTrack camera(segments, 2.0, track.get(), kRecordingSeconds, wholeVideo);
    watch.stop("build camera track", std::to_string(camera.size()) + " samples");

    // === 600 frame-composer snapshots ===
    // Ten seconds of preview at 60 fps: the editor model makes one snapshot a
    // frame, each then evaluating the camera and the cursor at its time. The
    // camera path is built once beforehand, as the first preview frame does.
    EditorModel model;
    model.cursorTrack = track;
    model.keyPresses = metadata.keys.value_or(std::vector<KeyPress>{});
    model.videoDuration = kRecordingSeconds;
    model.setZoomSegments(segments);
    model.setAutoZoomLevel(2.0);
    model.makeComposer(kCanvas, kVideo);
    watch.start();
    const auto snapshotStart = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kSnapshots; ++frame)
        keep(model.makeComposer(kCanvas, kVideo).cursorSize);
    const double snapshotMicroseconds = std::chrono::duration<double, std::micro>(
        std::chrono::steady_clock::now() - snapshotStart).count() / kSnapshots;
    watch.stop("600 snapshots", std::to_string(snapshotMicroseconds).substr(0, 5) + " us a snapshot (target under 20)");
    watch.start();
    for (int frame = 0; frame < kSnapshots; ++frame) {
        const double t = 600 + frame / 60.0;
        const FrameComposer composer = model.makeComposer(kCanvas, kVideo);
        const auto geometry = composer.geometry();
        keep(composer.camera(t, geometry).zoom);
        keep(composer.visibleCursorUV(t).value_or(QPointF()).x());
    }
    watch.stop("600 snapshots evaluated", "camera and cursor at each frame's time");

    watch.total();
    std::printf("peak memory: %ld KiB (the file's text included)\n", ostrel::bench::peakMemoryKilobytes());
    return 0;
}
