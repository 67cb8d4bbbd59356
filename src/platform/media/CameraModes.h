#pragma once
// The picture modes a V4L2 camera offers and the one we ask it for: its
// largest picture up to 1920 × 1080 that runs at 30 frames a second. Opened
// with the driver's defaults, many webcams start at 640 × 480.
//
// The choice, among modes in a format FFmpeg can read and no larger than
// 1920 × 1080 on either side: the mode whose rate comes nearest to 30 from
// below wins (a rate above 30 counts as 30, and 30 itself is asked for
// whenever the mode offers it), then the larger picture, then the format the
// driver lists first. Without any such mode the camera keeps its defaults.
//
// Threads: any. Failure: a node that cannot be read lists no modes.

#include <QString>

#include <optional>
#include <vector>

namespace ostrel::media {

// The rates a mode offers: one rate when lowest equals highest, else every
// rate in between (a driver's stepwise or continuous intervals).
struct FrameRateRange {
    double lowest = 0;
    double highest = 0;
    bool operator==(const FrameRateRange&) const = default;
};

struct CameraMode {
    QString inputFormat;  // FFmpeg's name for the camera's format ("mjpeg", "yuyv422"); empty when it has none
    int width = 0;
    int height = 0;
    std::vector<FrameRateRange> rates;  // empty when the driver lists none
    bool operator==(const CameraMode&) const = default;
};

// What the camera is opened with: the input's "input_format", "video_size"
// and "framerate" options.
struct CameraModeRequest {
    QString inputFormat;
    int width = 0;
    int height = 0;
    std::optional<double> framesPerSecond;  // none when the mode lists no rates
    bool operator==(const CameraModeRequest&) const = default;
};

class CameraModes {
public:
    static constexpr int kMaxWidth = 1920;
    static constexpr int kMaxHeight = 1080;
    static constexpr double kFramesPerSecond = 30;

    // The modes of a V4L2 node in the driver's order.
    static std::vector<CameraMode> list(const QString& node);
    static std::optional<CameraModeRequest> choose(const std::vector<CameraMode>& modes);
};

} // namespace ostrel::media
