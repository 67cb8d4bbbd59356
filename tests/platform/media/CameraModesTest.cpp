// Which of a camera's modes is asked for: the largest up to 1920 × 1080 that
// runs at 30 frames a second, as driver listings of real webcams offer them.

#include "platform/media/CameraModes.h"

#include <gtest/gtest.h>

using namespace ostrel::media;

namespace {

CameraMode mode(const char* format, int width, int height, std::vector<FrameRateRange> rates)
{
    return {QString::fromLatin1(format), width, height, std::move(rates)};
}

// A single fixed rate is a range whose two ends are equal; a camera with a continuous range has
// different ends, such as 1 to 60.
FrameRateRange at(double rate)
{
    return {rate, rate};
}

TEST(CameraModes, ChoosesTheLargestModeUpTo1080pAt30)
{
    struct Case {
        const char* what;
        std::vector<CameraMode> modes;
        // Empty when no mode is usable. That differs from a request whose rate alone is empty,
        // which still names a format and size.
        std::optional<CameraModeRequest> expected;
    };
    // The cases pin the order of the rules. Modes without a format name or beyond 1920 × 1080 drop
    // out first; 1920 × 1200 goes for its height alone. Then the rate decides, then the size, then
    // the driver's order. So 1280 × 720 at 30 beats 1920 × 1080 at 15, and also beats 1920 × 1080
    // at 30000/1001, which is about 29.97 and not rounded up. With nothing at 30, 1280 × 720 at 10
    // beats 800 × 600 at 10 on size and 1920 × 1080 at 5 on rate.
    const Case cases[] = {
        {"a typical webcam: raw is slow at HD, MJPEG is not",
         {mode("yuyv422", 640, 480, {at(30), at(15)}), mode("yuyv422", 1280, 720, {at(10)}),
          mode("yuyv422", 1920, 1080, {at(5)}), mode("mjpeg", 640, 480, {at(30)}),
          mode("mjpeg", 1280, 720, {at(30), at(15)}), mode("mjpeg", 1920, 1080, {at(30), at(15)})},
         CameraModeRequest{"mjpeg", 1920, 1080, 30}},
        {"larger than 1080p is left out",
         {mode("mjpeg", 3840, 2160, {at(30)}), mode("mjpeg", 2560, 1440, {at(30)}), mode("mjpeg", 1920, 1200, {at(30)}),
          mode("mjpeg", 1280, 720, {at(60), at(30)})},
         CameraModeRequest{"mjpeg", 1280, 720, 30}},
        {"30 fps beats a larger picture at 15",
         {mode("yuyv422", 1920, 1080, {at(15)}), mode("yuyv422", 1280, 720, {at(30)})},
         CameraModeRequest{"yuyv422", 1280, 720, 30}},
        {"nothing reaches 30: the rate nearest below wins, then the size",
         {mode("yuyv422", 1920, 1080, {at(5)}), mode("yuyv422", 1280, 720, {at(10)}), mode("yuyv422", 800, 600, {at(10)})},
         CameraModeRequest{"yuyv422", 1280, 720, 10}},
        {"a mode that only runs faster asks for the rate nearest to 30",
         {mode("mjpeg", 1920, 1080, {at(60), at(50)})}, CameraModeRequest{"mjpeg", 1920, 1080, 50}},
        {"a continuous range asks for 30 itself",
         {mode("nv12", 1920, 1080, {{1, 60}})}, CameraModeRequest{"nv12", 1920, 1080, 30}},
        {"29.97 counts below 30",
         {mode("mjpeg", 1920, 1080, {at(30000.0 / 1001)}), mode("mjpeg", 1280, 720, {at(30)})},
         CameraModeRequest{"mjpeg", 1280, 720, 30}},
        {"equal modes keep the driver's order",
         {mode("yuyv422", 1280, 720, {at(30)}), mode("mjpeg", 1280, 720, {at(30)})},
         CameraModeRequest{"yuyv422", 1280, 720, 30}},
        {"a format FFmpeg cannot name is skipped",
         {mode("", 1920, 1080, {at(30)}), mode("mjpeg", 640, 480, {at(30)})},
         CameraModeRequest{"mjpeg", 640, 480, 30}},
        {"a mode without listed rates ranks last and asks for no rate",
         {mode("yuyv422", 1920, 1080, {})}, CameraModeRequest{"yuyv422", 1920, 1080, std::nullopt}},
        {"no usable mode keeps the camera's defaults", {mode("mjpeg", 3840, 2160, {at(30)})}, std::nullopt},
        {"no modes at all", {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CameraModes::choose(c.modes), c.expected) << c.what;
}

TEST(CameraModes, ANodeThatIsNoCameraListsNothing)
{
    // The first path cannot be opened at all; the second opens but is no video device. Both give
    // an empty list, which choose() turns into no request.
    EXPECT_TRUE(CameraModes::list("/nonexistent/video0").empty());
    EXPECT_TRUE(CameraModes::list("/dev/null").empty());
}

} // namespace
