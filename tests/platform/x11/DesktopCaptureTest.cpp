// Capture on a desktop like a user's (window manager, tray, with and without
// a compositing manager): a picture without our windows shows what the screen
// shows behind them, pixel for pixel, also where only the bare desktop lies
// behind them and where a translucent window of another program does.

#include "xdisplay/PrivateDesktop.h"

#include "platform/x11/AreaSource.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace ostrel;
using namespace ostrel::x11;
using ostrel::test::DesktopOptions;
using ostrel::test::PrivateDesktop;

namespace {

constexpr int kWidth = 640, kHeight = 480;

// A picture of the whole screen, 0xRRGGBB per pixel.
struct Screen {
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels.at(size_t(y) * kWidth + x); }
};

bool near(uint32_t a, uint32_t b)
{
    for (int shift : {0, 8, 16}) {
        if (std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)) > 3)
            return false;
    }
    return true;
}

class DesktopCaptureTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { ASSERT_TRUE(desktop.ok()) << desktop.problem(); }

    // The screen once it stopped changing and shows colour at point.
    Screen settledScreen(QPoint point, uint32_t colour)
    {
        return {desktop.settledScreen([&](const std::vector<uint32_t>& pixels) {
            return near(pixels[size_t(point.y()) * kWidth + point.x()], colour);
        })};
    }

    static std::vector<uint32_t> grab(ScreenSource& source)
    {
        const uint8_t* pixels = nullptr;
        int stride = 0;
        EXPECT_EQ(source.grab(&pixels, &stride), GrabResult::Ok);
        std::vector<uint32_t> picture(size_t(source.width()) * source.height());
        for (int y = 0; y < source.height(); ++y)
            std::memcpy(picture.data() + size_t(y) * source.width(), pixels + size_t(y) * stride,
                        size_t(source.width()) * 4);
        for (uint32_t& pixel : picture)
            pixel &= 0xffffff;
        return picture;
    }

    // Every 8th pixel of the area's picture against the screen of before.
    static int differences(const std::vector<uint32_t>& picture, QRect area, const Screen& expected,
                           std::string* first)
    {
        int count = 0;
        for (int y = 0; y < area.height(); y += 8) {
            for (int x = 0; x < area.width(); x += 8) {
                const uint32_t got = picture[size_t(y) * area.width() + x];
                const uint32_t want = expected.at(area.x() + x, area.y() + y);
                if (near(got, want))
                    continue;
                if (count++ == 0)
                    *first = "at " + std::to_string(area.x() + x) + "," + std::to_string(area.y() + y) + ": "
                        + std::to_string(got) + " instead of " + std::to_string(want);
            }
        }
        return count;
    }

    PrivateDesktop desktop{kWidth, kHeight, DesktopOptions{.compositor = GetParam()}};
};

// Our windows as the app puts them up while recording: an area overlay over
// the whole screen that dims it, the capture bar and a countdown pill, over
// another program's opaque and translucent windows and the bare desktop.
TEST_P(DesktopCaptureTest, PicturesShowWhatTheScreenShowsBehindOurWindows)
{
    // The bare desktop in a colour of its own (what shows of it without a
    // compositing manager; one paints its own).
    const uint32_t bare = 0x4a5a6a;
    xcb_change_window_attributes(desktop.connection(), desktop.root(), XCB_CW_BACK_PIXEL, &bare);
    xcb_clear_area(desktop.connection(), 0, desktop.root(), 0, 0, 0, 0);
    desktop.createWindow({100, 100, 200, 150}, 0x2040c0, {.title = "Editor"});
    desktop.createWindow({420, 280, 160, 120}, 0x20c040, {.title = "Glass", .alpha = 160});
    // Holds the display's windows redirected as a recording does, so the
    // screen of before is the one the recording sees.
    auto watcher = AreaSource::create({0, 0, kWidth, kHeight}, kWidth, kHeight, std::nullopt, {}, nullptr);
    ASSERT_TRUE(watcher);
    const Screen before = settledScreen({150, 150}, 0x2040c0);
    ASSERT_FALSE(before.pixels.empty());

    const uint32_t own = uint32_t(::getpid());
    desktop.createWindow({0, 0, kWidth, kHeight}, 0x000000, {.pid = own, .title = "Overlay", .alpha = 90, .takesFocus = false});
    desktop.createWindow({150, 380, 342, 60}, 0x303030, {.pid = own, .title = "Ostrel capture bar", .alpha = 230, .takesFocus = false});
    desktop.createWindow({260, 20, 120, 60}, 0xf0f0f0, {.pid = own, .title = "Countdown", .takesFocus = false});
    const Screen during = settledScreen({320, 65}, 0xf0f0f0);
    ASSERT_FALSE(during.pixels.empty());
    std::string problem;
    ASSERT_GT(differences(during.pixels, {0, 0, kWidth, kHeight}, before, &problem), 100)
        << "our windows do not show on the screen";

    const Exclusions ours{own, false};
    const QRect display(0, 0, kWidth, kHeight);
    auto whole = AreaSource::create(display, kWidth, kHeight, std::nullopt, ours, nullptr);
    ASSERT_TRUE(whole);
    EXPECT_EQ(differences(grab(*whole), display, before, &problem), 0) << "display: " << problem;

    // An area of bare desktop, another program's windows and our bar.
    const QRect area(60, 60, 440, 360);
    auto part = AreaSource::create(area, area.width(), area.height(), std::nullopt, ours, nullptr);
    ASSERT_TRUE(part);
    EXPECT_EQ(differences(grab(*part), area, before, &problem), 0) << "area: " << problem;
}

INSTANTIATE_TEST_SUITE_P(Desktop, DesktopCaptureTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Compositing" : "NotCompositing"; });

} // namespace
