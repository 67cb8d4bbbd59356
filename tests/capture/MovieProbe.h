#pragma once
// Reads a movie back with FFmpeg for checks: its size, colour tags, every
// decoded frame's time and keyframe flag, and RGB pixels of chosen frames.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel::test {

struct ProbedFrame {
    double seconds = 0;
    bool keyframe = false;
};

struct MovieProbe {
    bool opened = false;
    int width = 0;
    int height = 0;
    std::string codec;
    int colorPrimaries = 0;
    int colorTransfer = 0;
    int colorSpace = 0;
    std::vector<ProbedFrame> frames;
    // Pictures the file holds whole (packets read), and the packets or
    // frames the decoder refused: a movie that plays to its end decodes
    // every packet into a frame without an error.
    int packets = 0;
    int decodeErrors = 0;
    // 0xRRGGBB of the probed points in each frame listed in sampleFrames.
    std::vector<std::vector<uint32_t>> samples;

    // Decodes every frame; samples the points in frames whose index is in
    // sampleFrames (negative counts from the end).
    static MovieProbe read(const QString& path, const std::vector<std::pair<int, int>>& points = {},
                           std::vector<int> sampleFrames = {});
};

} // namespace ostrel::test
