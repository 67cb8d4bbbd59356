#pragma once
// Generated media for the export tests (through the ffmpeg command with lavfi
// sources) and a small prober that reads back what a file holds.

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ostrel::test {

// Runs `ffmpeg -y -v error <arguments>`; false (with the output logged) on failure.
bool runFfmpeg(const QStringList& arguments);
// A movie of a solid colour that changes every second between the given
// colours (e.g. "red", "blue"), size w×h at fps, `seconds` long, x264 with a
// key frame every `keyInterval` frames.
bool makeColourMovie(const QString& path, const QStringList& colours, int width, int height, int fps, double seconds,
                     int keyInterval = 10);
// A movie of numbered pictures at 30 a second, w×h (w a multiple of 8),
// `seconds` long: each picture carries its number as eight vertical stripes
// across its width (bit i in stripe i, white for 1). The pictures numbered
// from `droppedFrom` to before `droppedUntil` are left out, their times
// kept: a recording made on a machine that dropped them.
bool makeNumberedMovie(const QString& path, int width, int height, double seconds, int droppedFrom = 0,
                       int droppedUntil = 0);
// The number a picture of makeNumberedMovie carries, read along its middle row.
int pictureNumber(const QImage& picture);
// A silent mono AAC file with short 1 kHz beeps at the given times.
bool makeBeepAudio(const QString& path, double seconds, const std::vector<double>& beepTimes);

struct StreamProbe {
    QString codec;
    QString pixelFormat;
    int width = 0;
    int height = 0;
    double averageFrameRate = 0;
    double realFrameRate = 0;
    long long packets = 0;
    double durationSeconds = 0;
    long long bitRate = 0;
    int colourPrimaries = 0;
    int colourTransfer = 0;
    int colourMatrix = 0;
    int chromaLocation = 0; // AVChromaLocation
    std::vector<double> packetTimes; // presentation times in seconds
};

struct MediaProbe {
    std::optional<StreamProbe> video;
    std::optional<StreamProbe> audio;
    QString formatName;
    double durationSeconds = 0;
};

MediaProbe probe(const QString& path);

// The first video stream's timing as a player reads it (ffprobe): the
// stream's rates as fractions ("60/1"), its frame count, its time base and
// every packet's presentation time and duration in that time base, by time.
struct VideoTiming {
    QString averageFrameRate;
    QString realFrameRate;
    long long frames = 0;
    long long timeBaseNumerator = 0;
    long long timeBaseDenominator = 0;
    std::vector<std::pair<long long, long long>> packets; // (pts, duration)
};
std::optional<VideoTiming> probeVideoTiming(const QString& path);
// Every decoded video frame as RGBA with its time.
std::vector<std::pair<double, QImage>> decodeVideo(const QString& path);
// The first audio stream as mono samples at 48 kHz.
std::vector<float> decodeAudioMono(const QString& path);
// Times (s) at which the sound rises above threshold after at least `quiet` seconds below it.
std::vector<double> onsets(const std::vector<float>& samples, float threshold = 0.05f, double quiet = 0.2);

} // namespace ostrel::test
