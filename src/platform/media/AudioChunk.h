#pragma once
// A run of captured audio: interleaved 32-bit float samples with the
// monotonic (steady_clock) time at which its first frame was captured.

#include <cstdint>
#include <vector>

namespace ostrel::media {

struct AudioChunk {
    std::vector<float> samples; // frames × channels, interleaved
    int sampleRate = 0;
    int channels = 0;
    std::int64_t captureNs = 0;

    // A chunk without a usable format or without samples carries nothing.
    bool hasFormat() const { return sampleRate > 0 && channels > 0 && channels <= 8; }
    std::size_t frames() const { return hasFormat() ? samples.size() / std::size_t(channels) : 0; }
    bool operator==(const AudioChunk&) const = default;
};

} // namespace ostrel::media
