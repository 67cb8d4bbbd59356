// Measures what opening a one-hour recording costs the editor before its
// first frame: decoding the metadata, building the cursor track, generating
// the zoom segments and building the camera track. Prints each figure and the
// peak memory; the whole load should stay under 100 ms.

#include "compose/tracks/CameraTrack.h"
#include "compose/tracks/CursorTrack.h"
#include "compose/tracks/ZoomSegmentGenerator.h"
#include "editor/EditorModel.h"
#include "OneHourRecording.h"
#include "common/PeakMemory.h"
#include "common/AppStartup.h"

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
using namespace ostrel::bench;

namespace {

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
    void total() const { print("whole load", wallTotal_, cpuTotal_, "target under 100 ms"); }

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
    ostrel::bench::startAsTheApplication();
    const std::string text = metadataFileText();
    std::printf("metadata file: %.1f MB\n", static_cast<double>(text.size()) / 1e6);
    std::ifstream loadAverage("/proc/loadavg");
    std::string load;
    std::getline(loadAverage, load);
    std::printf("machine load average: %s\n", load.empty() ? "?" : load.c_str());
    std::printf("peak memory before loading: %ld KiB\n", ostrel::bench::peakMemoryKilobytes());

    Stopwatch watch;
    watch.start();
    RecordingMetadata metadata = RecordingMetadata::decode(text);
    watch.stop("decode metadata");

    // As the editor does: the track takes the samples.
    watch.start();
    auto track = CursorTrack::takeFromMetadata(metadata);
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
