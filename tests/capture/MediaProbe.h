#pragma once
// Reads back what the writers made, through FFmpeg, for the tests' checks.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel::test {

struct AudioProbe {
    QString codec;
    int sampleRate = 0;
    int channels = 0;
    std::int64_t bitRate = 0;
    std::vector<float> mono; // every decoded sample, channels averaged
    double seconds() const { return sampleRate ? double(mono.size()) / sampleRate : 0; }
};

struct VideoProbe {
    QString codec;
    int width = 0;
    int height = 0;
    int frames = 0;           // decoded frames
    double firstFrameSeconds = 0;
    double lastFrameSeconds = 0;
    bool hasAudio = false;
};

// Decodes the first audio stream; nothing when the file cannot be read or has no sound.
std::optional<AudioProbe> probeAudio(const QString& path);
std::optional<VideoProbe> probeVideo(const QString& path);

// Seconds from the start to the first sample louder than threshold; -1 when none.
double onsetSeconds(const AudioProbe& audio, float threshold = 0.1f, double from = 0);
// The dominant frequency between two times (2 Hz steps).
double frequencyHz(const AudioProbe& audio, double from, double to);

} // namespace ostrel::test
