#pragma once
// Test helpers that make and measure audio files with the ffmpeg and ffprobe
// commands, independently of the code under test.

#include <QString>

#include <vector>

namespace ostrel::test {

struct ToneRecipe {
    double frequencyHz = 1000;
    double peakDb = -40;  // peak level against full scale
    double seconds = 1.0;
    double silenceAfterSeconds = 0; // silence appended after the tone
    int sampleRate = 48000;
    int channels = 1;
};

// Writes a sine tone as 16-bit WAV; returns false when ffmpeg fails.
bool writeTone(const QString& path, const ToneRecipe& recipe);
// Writes pink noise at about -12 dBFS peak.
bool writeNoise(const QString& path, double seconds, int sampleRate);

struct StreamInfo {
    QString codec;
    int channels = 0;
    int sampleRate = 0;
    long long bitRate = 0;
    double durationSeconds = 0;
};
StreamInfo probe(const QString& path);

// Samples decoded as float, one vector per channel.
std::vector<std::vector<float>> decode(const QString& path);

// RMS level in dB (full-scale sine = -3 dB) of a channel between two times.
double rmsDb(const std::vector<float>& samples, int sampleRate, double fromSeconds, double toSeconds);

} // namespace ostrel::test
