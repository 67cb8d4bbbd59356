/*
 * Checks capture from an input device against pictures and sound that FFmpeg's lavfi input
 * generates, and checks how capture devices are told apart and found. The reading tests open a
 * filter graph, then call read with one reused DeviceFrame and go by its result: a frame, the end
 * of the input or an interrupt. Reads are paced in real time, so the time they take is measured as
 * well as what they deliver. The scanner tests need no device either, since they use plain strings
 * and a temporary folder.
 */
#include "platform/media/DeviceInput.h"
#include "platform/media/DeviceScanner.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace ostrel;
using namespace ostrel::media;

namespace {

// The lavfi input takes a filter graph where other inputs take a path, so the graph travels in
// url.
DeviceInfo lavfi(const QString& graph)
{
    DeviceInfo device;
    device.uniqueID = "lavfi";
    device.inputFormat = "lavfi";
    device.url = graph;
    return device;
}

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TEST(DeviceInputTest, DeliversConvertedPicturesInRealTimeUntilTheEnd)
{
    QString error;
    auto input = DeviceInput::open(lavfi("testsrc2=size=160x90:rate=30:duration=0.5"), {AV_PIX_FMT_BGRA, true}, &error);
    ASSERT_TRUE(input) << error.toStdString();
    EXPECT_EQ(input->width(), 160);
    EXPECT_EQ(input->height(), 90);
    EXPECT_DOUBLE_EQ(input->frameRate(), 30);
    EXPECT_FALSE(input->hasAudio());
    // Taken after open, so that the time spent opening does not count towards the pacing checked
    // at the end.
    const std::int64_t startNs = nowNs();
    DeviceFrame frame;
    std::vector<std::int64_t> times;
    DeviceInput::ReadResult result;
    while ((result = input->read(&frame)) == DeviceInput::ReadResult::Frame) {
        EXPECT_TRUE(frame.isVideo);
        EXPECT_EQ(frame.frame->format, AV_PIX_FMT_BGRA);
        times.push_back(frame.captureNs);
    }
    EXPECT_EQ(result, DeviceInput::ReadResult::EndOfInput);
    ASSERT_EQ(times.size(), 15u);
    // Pictures at 30 a second are 33.3 ms apart; the tolerance is 0.1 ms.
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_NEAR(double(times[i] - times[i - 1]), 1e9 / 30, 1e5);
    // Paced like a device: reading took as long as the pictures last.
    EXPECT_GE(nowNs() - startNs, 14 * 1'000'000'000LL / 30);
}

TEST(DeviceInputTest, DeliversTheInputsOwnSound)
{
    QString error;
    // The labels out0 and out1 make the graph's two outputs separate streams. At 0.3 s they hold
    // 10 × 0.3 = 3 pictures and 48000 × 0.3 = 14400 samples.
    auto input = DeviceInput::open(lavfi("testsrc2=size=64x48:rate=10:duration=0.3[out0];"
                                         "sine=frequency=440:sample_rate=48000:duration=0.3[out1]"),
                                   {}, &error);
    ASSERT_TRUE(input) << error.toStdString();
    ASSERT_TRUE(input->hasAudio());
    EXPECT_EQ(input->audioSampleRate(), 48000);
    EXPECT_EQ(input->audioChannels(), 1);
    DeviceFrame frame;
    int pictures = 0;
    int sound = 0;
    // Sound is counted in samples, not frames, so the total does not depend on how it is cut up.
    while (input->read(&frame) == DeviceInput::ReadResult::Frame)
        (frame.isVideo ? pictures : sound) += frame.isVideo ? 1 : frame.frame->nb_samples;
    EXPECT_EQ(pictures, 3);
    EXPECT_EQ(sound, 14400);
}

TEST(DeviceInputTest, AnInterruptEndsABlockedRead)
{
    QString error;
    auto input = DeviceInput::open(lavfi("testsrc2=size=64x48:rate=1"), {}, &error); // one picture a second
    ASSERT_TRUE(input);
    DeviceFrame frame;
    ASSERT_EQ(input->read(&frame), DeviceInput::ReadResult::Frame);
    // Started only after the fatal checks: an ASSERT that returned with the thread still joinable
    // would end the program.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        input->interrupt();
    });
    const std::int64_t startNs = nowNs();
    // The next picture is due about a second after the first, so returning within 600 ms shows
    // that the interrupt at 100 ms ended the wait.
    EXPECT_EQ(input->read(&frame), DeviceInput::ReadResult::Interrupted);
    EXPECT_LT(nowNs() - startNs, 600'000'000);
    stopper.join();
}

TEST(DeviceInputTest, DevicesThatCannotBeOpenedSaySo)
{
    QString error;
    EXPECT_FALSE(DeviceInput::open(lavfi("nosuchfilter"), {}, &error));
    EXPECT_TRUE(error.startsWith("Could not open the device: ")) << error.toStdString();
    DeviceInfo gone;
    gone.url = "/nonexistent/video7";
    EXPECT_FALSE(DeviceInput::open(gone, {}, &error));
    EXPECT_TRUE(error.startsWith("Could not open the device: ")) << error.toStdString();
    // The path is missing here too, yet the message expected names the unknown input format.
    DeviceInfo unknown = gone;
    unknown.inputFormat = "nosuchinput";
    EXPECT_FALSE(DeviceInput::open(unknown, {}, &error));
    EXPECT_EQ(error, "Could not open the device: no input \"nosuchinput\"");
}

TEST(DeviceScannerTest, TellsCamerasFromOtherCaptureDevices)
{
    struct Case {
        const char* card;
        const char* input;
        bool inputIsCamera;
        DeviceKind kind;
    };
    // A camera input is not enough to make a Camera: "Cam Link 4K" has one and is External, and
    // "UVC Camera" is External on an HDMI input.
    const Case cases[] = {
        {"Integrated Camera: Integrated C", "Camera 1", true, DeviceKind::Camera},
        {"HD Pro Webcam C920", "Camera 1", true, DeviceKind::Camera},
        {"USB3.0 HD Video Capture", "Camera 1", true, DeviceKind::External},
        {"Cam Link 4K", "Camera 1", true, DeviceKind::External},
        {"UVC Camera", "HDMI", true, DeviceKind::External},
        {"saa7134", "Composite1", false, DeviceKind::External},
        {"iPhone", "Camera 1", true, DeviceKind::External},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceScanner::classify(c.card, c.input, c.inputIsCamera), c.kind) << c.card;
}

TEST(DeviceScannerTest, SkipsWhatIsNotACaptureDevice)
{
    test::TempDir dir;
    dir.write("video0", "not a device");
    EXPECT_TRUE(DeviceScanner::scan(dir.path()).empty());
    EXPECT_TRUE(DeviceScanner::scan(dir.file("missing")).empty());
}
