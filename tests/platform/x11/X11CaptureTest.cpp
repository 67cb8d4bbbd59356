// Displays, windows, SHM and Composite capture and raw input on a private Xvfb.

#include "xdisplay/PrivateXvfb.h"

#include "platform/x11/AreaSource.h"
#include "platform/x11/DisplayList.h"
#include "platform/x11/InputMonitor.h"
#include "platform/x11/WindowList.h"
#include "platform/x11/WindowManager.h"
#include "platform/x11/XConnection.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

using namespace ostrel;
using namespace ostrel::x11;
using ostrel::test::PrivateXvfb;

namespace {

// In the 0xRRGGBB form that pixel() returns, so the two compare directly; black is 0.
constexpr uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kWhite = 0xffffff;

// The test framework builds a new fixture for each test, so each one starts on an empty screen of
// its own server.
class X11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb.ok()) << xvfb.problem();
        connection = XConnection::open(nullptr);
        ASSERT_TRUE(connection);
    }

    // Pixels are four bytes, stored blue, green, red, with the fourth ignored. Rows are taken as
    // unpadded: (70, 50) in a picture 400 wide starts at byte (50 * 400 + 70) * 4 = 80280.
    uint32_t pixel(const std::vector<uint8_t>& picture, int width, int x, int y) const
    {
        const uint8_t* p = picture.data() + (size_t(y) * width + x) * 4;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }

    // Copies the picture, since the memory belongs to the source and a later grab may write over
    // it. The stride check guards the arithmetic in pixel(), which knows no padding.
    std::vector<uint8_t> grab(ScreenSource& source)
    {
        const uint8_t* pixels = nullptr;
        int stride = 0;
        EXPECT_EQ(source.grab(&pixels, &stride), GrabResult::Ok);
        EXPECT_EQ(stride, source.width() * 4);
        return std::vector<uint8_t>(pixels, pixels + size_t(stride) * source.height());
    }

    // Declared before the connection and so destroyed after it: the client closes while its server
    // still runs.
    PrivateXvfb xvfb{640, 480};
    std::unique_ptr<XConnection> connection;
};

TEST_F(X11Test, ListsTheScreenAsOneDisplay)
{
    auto displays = listDisplays(*connection);
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].bounds, QRect(0, 0, 640, 480));
    EXPECT_EQ(displays[0].pixelWidth, 640);
    EXPECT_DOUBLE_EQ(displays[0].scale, 1.0);
    EXPECT_NE(displays[0].id, 0u);
}

// A manager names a window of its own on the root, which names itself too;
// one that was stopped leaves the root's name behind.
TEST_F(X11Test, WindowManagerRunsWhileItsCheckWindowNamesItself)
{
    xcb_connection_t* c = connection->get();
    const xcb_atom_t check = connection->atom("_NET_SUPPORTING_WM_CHECK");
    // Writes the check property on one window with another as its value. A flush is enough, as the
    // functions under test ask over the same connection and the server keeps its order.
    const auto name = [&](xcb_window_t on, xcb_window_t named) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, on, check, XCB_ATOM_WINDOW, 32, 1, &named);
        xcb_flush(c);
    };
    const xcb_window_t target = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, target, connection->root(), 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    EXPECT_FALSE(windowManagerRuns(c, connection->root())) << "nothing named";
    EXPECT_FALSE(askToActivate(c, connection->root(), target));

    const xcb_window_t manager = xcb_generate_id(c);
    // Stands in for a manager's check window: one pixel, input only, off the screen and never
    // mapped.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, manager, connection->root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    name(connection->root(), manager);
    // Half of the handshake is not enough; the same call succeeds once the window names itself
    // too.
    EXPECT_FALSE(windowManagerRuns(c, connection->root())) << "the named window does not name itself";
    name(manager, manager);
    EXPECT_TRUE(windowManagerRuns(c, connection->root()));
    EXPECT_TRUE(askToActivate(c, connection->root(), target));

    xcb_destroy_window(c, manager);
    xcb_flush(c);
    // The root still names the destroyed window here, so the lookup has to take a dead window as
    // no manager.
    EXPECT_FALSE(windowManagerRuns(c, connection->root())) << "the manager's window is gone";
    EXPECT_FALSE(askToActivate(c, connection->root(), target));
}

TEST_F(X11Test, ListsWindowsBottomFirstWithPidTitleAndDesktopType)
{
    // Created first, so it lies at the bottom and has to come first in the list.
    const auto desktop = xvfb.createWindow({0, 0, 640, 480}, kBlue, {.pid = 4242, .title = "Desktop"});
    xvfb.setDesktopType(desktop);
    const auto editor = xvfb.createWindow({10, 20, 100, 50}, kRed, {.title = "Editor"});
    auto windows = listWindows(*connection);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].id, desktop);
    EXPECT_TRUE(windows[0].isDesktop);
    EXPECT_EQ(windows[0].pid, 4242u);
    EXPECT_EQ(windows[1].id, editor);
    EXPECT_EQ(windows[1].title, "Editor");
    EXPECT_EQ(windows[1].frame, QRect(10, 20, 100, 50));
    // The editor was given no pid, so none may be reported.
    EXPECT_FALSE(windows[1].pid);
    EXPECT_TRUE(findWindow(*connection, editor));
    xvfb.destroy(editor);
    EXPECT_FALSE(findWindow(*connection, editor));
}

TEST_F(X11Test, AreaCaptureLeavesOutOwnAndDesktopWindows)
{
    // Stacked from the bottom: white desktop, blue at x 100 to 299, ours in red at x 200 to 399, a
    // green square on top. The checks subtract the area's origin of 80: screen point (220, 125) is
    // picture point (140, 45).
    const auto desktop = xvfb.createWindow({0, 0, 640, 480}, kWhite);
    xvfb.setDesktopType(desktop);
    xvfb.createWindow({100, 100, 200, 100}, kBlue);
    // Ours, over the blue window's right half and the desktop beside it.
    xvfb.createWindow({200, 120, 200, 40}, kRed, {.pid = uint32_t(::getpid())});
    xvfb.createWindow({250, 130, 20, 20}, kGreen);  // someone else's, above ours

    // The second field of the exclusions says whether desktop windows are left out as well: false
    // here, true for the second source below.
    auto source = AreaSource::create({80, 80, 400, 200}, 400, 200, std::nullopt, {uint32_t(::getpid()), false}, nullptr);
    ASSERT_TRUE(source);
    auto picture = grab(*source);
    EXPECT_EQ(pixel(picture, 400, 150 - 80, 130 - 80), kBlue);
    EXPECT_EQ(pixel(picture, 400, 220 - 80, 125 - 80), kBlue);   // under our window
    EXPECT_EQ(pixel(picture, 400, 350 - 80, 125 - 80), kWhite);  // under ours, beside the blue one
    EXPECT_EQ(pixel(picture, 400, 255 - 80, 135 - 80), kGreen);  // above ours stays

    auto hidingDesktop = AreaSource::create({80, 80, 400, 200}, 400, 200, std::nullopt,
                                            {uint32_t(::getpid()), true}, nullptr);
    picture = grab(*hidingDesktop);
    EXPECT_EQ(pixel(picture, 400, 350 - 80, 125 - 80), 0u);  // no desktop: black
    // Screen point (90, 90), where only the desktop window lay.
    EXPECT_EQ(pixel(picture, 400, 10, 10), 0u);
    EXPECT_EQ(pixel(picture, 400, 150 - 80, 130 - 80), kBlue);
}

// What lies under a left-out window, a wallpaper read whole among it, is
// read when the source is made: the first picture, from which a recording's
// clock runs, is not held back by it. (A wallpaper is a new pixmap each time
// it changes; one painted over in place is not read again.)
TEST_F(X11Test, WhatLiesUnderLeftOutWindowsIsReadBeforeTheFirstPicture)
{
    xcb_connection_t* c = xvfb.connection();
    const xcb_pixmap_t wallpaper = xcb_generate_id(c);
    xcb_create_pixmap(c, 24, wallpaper, xvfb.root(), 640, 480);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, wallpaper, 0, nullptr);
    // Fills the whole pixmap and waits until the server has done it, so the colour is settled
    // before the source, on a connection of its own, looks.
    const auto paint = [&](uint32_t colour) {
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t all{0, 0, 640, 480};
        xcb_poly_fill_rectangle(c, wallpaper, gc, 1, &all);
        xvfb.sync();
    };
    paint(kGreen);
    // The root property through which programs that set a wallpaper publish its pixmap.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xvfb.root(), xvfb.atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP, 32, 1,
                        &wallpaper);
    // Covers the point (150, 150) checked below, so the picture there has to come from what lies
    // under it.
    xvfb.createWindow({100, 100, 200, 100}, kRed, {.pid = uint32_t(::getpid())});

    auto source = AreaSource::create({0, 0, 640, 480}, 640, 480, std::nullopt, {uint32_t(::getpid()), false}, nullptr);
    ASSERT_TRUE(source);
    // Painted over after the source was made and before its first grab: green in the picture means
    // the pixels were read at creation, blue that they were read with the grab.
    paint(kBlue);
    const auto picture = grab(*source);
    EXPECT_EQ(pixel(picture, 640, 150, 150), kGreen) << "the wallpaper was read with the first picture";
    xcb_free_gc(c, gc);
}

TEST_F(X11Test, AreaBeyondTheScreenIsBlack)
{
    xvfb.createWindow({0, 0, 640, 480}, kGreen);
    // Reaches from (600, 440) to (680, 500) on a screen of 640 by 480, so picture columns and rows
    // from 40 on lie outside. The checks look at (610, 450) on the screen, (670, 450) to its right
    // and (610, 490) below it.
    auto source = AreaSource::create({600, 440, 80, 60}, 80, 60, std::nullopt, {}, nullptr);
    ASSERT_TRUE(source);
    auto picture = grab(*source);
    EXPECT_EQ(pixel(picture, 80, 10, 10), kGreen);
    EXPECT_EQ(pixel(picture, 80, 70, 10), 0u);
    EXPECT_EQ(pixel(picture, 80, 10, 50), 0u);
}

// Lent pictures keep their pixels while later ones are grabbed elsewhere;
// memory given back is grabbed into again, all of it lent out makes the
// source busy, and a loan outlives its source.
TEST_F(X11Test, LentPicturesKeepTheirPixelsUntilGivenBack)
{
    const auto green = xvfb.createWindow({0, 0, 640, 480}, kGreen);
    auto source = AreaSource::create({0, 0, 64, 48}, 64, 48, std::nullopt, {}, nullptr);
    ASSERT_TRUE(source);
    // Unlike pixel(), reads the lent memory in place and by its own stride, which is what shows
    // whether it was written over.
    const auto at = [](const LentPicture& picture, int x, int y) {
        const uint8_t* p = picture.pixels + size_t(y) * picture.stride + size_t(x) * 4;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    LentPicture first;
    ASSERT_EQ(source->lend(&first), GrabResult::Ok);
    ASSERT_TRUE(first.giveBack);
    EXPECT_EQ(at(first, 10, 10), kGreen);

    // Covers the green window, so the second picture differs from the first and an overwritten
    // loan would show.
    xvfb.createWindow({0, 0, 640, 480}, kRed);
    LentPicture second;
    ASSERT_EQ(source->lend(&second), GrabResult::Ok);
    EXPECT_NE(second.pixels, first.pixels);
    EXPECT_EQ(at(second, 10, 10), kRed);
    EXPECT_EQ(at(first, 10, 10), kGreen) << "a lent picture was grabbed over";

    // From here first.pixels serves only as an address to compare; its content belongs to the
    // source again.
    first.giveBack();
    LentPicture third;
    ASSERT_EQ(source->lend(&third), GrabResult::Ok);
    EXPECT_EQ(third.pixels, first.pixels) << "memory given back is used again";
    EXPECT_EQ(at(second, 10, 10), kRed);

    std::vector<LentPicture> held;
    // Borrows until the source is busy. The entry made for the refused call is removed, so held
    // contains real loans only, and the limit of 100 ends the loop if the source never refuses.
    for (GrabResult result = GrabResult::Ok; result == GrabResult::Ok && held.size() < 100;) {
        held.emplace_back();
        result = source->lend(&held.back());
        if (result == GrabResult::Busy)
            held.pop_back();
    }
    ASSERT_LT(held.size(), 100u) << "lending never ran out";
    LentPicture none;
    EXPECT_EQ(source->lend(&none), GrabResult::Busy);
    for (LentPicture& picture : held)
        picture.giveBack();
    // The second and third pictures are still out, so returning only some of the memory has to end
    // the busy state.
    EXPECT_EQ(source->lend(&none), GrabResult::Ok);
    none.giveBack();

    // The second and third loans are still open: their pixels have to stay readable, and giving
    // them back has to work, with the source gone.
    source.reset();
    xvfb.destroy(green);
    EXPECT_EQ(at(second, 10, 10), kRed);
    second.giveBack();
    third.giveBack();
}

TEST_F(X11Test, InputMonitorReportsClicksKeysAndCursorChanges)
{
    auto monitor = InputMonitor::create(nullptr);
    ASSERT_TRUE(monitor);
    std::vector<MouseButton> clicks;
    std::vector<KeyEvent> keys;
    int cursorChanges = 0;
    InputMonitor::Handlers handlers;
    handlers.click = [&](MouseButton button) { clicks.push_back(button); };
    handlers.key = [&](const KeyEvent& key) { keys.push_back(key); };
    handlers.cursorChanged = [&] { ++cursorChanges; };

    // The pointer starts away from this window and enters it only at the end, which brings the
    // change of cursor.
    const auto window = xvfb.createWindow({300, 300, 100, 100}, kBlue);
    xvfb.setCursor(window, 58);  // a hand
    xvfb.moveTo({20, 30});
    EXPECT_EQ(monitor->pointer(), QPoint(20, 30));
    xvfb.click(1);
    xvfb.click(3);
    xvfb.click(2);  // middle: not reported
    xvfb.keyDown(test::xkey::ShiftLeft);
    xvfb.keyDown(test::xkey::A);
    // A second press without a release between, which has to be reported as one key.
    xvfb.keyDown(test::xkey::A);  // held: autorepeat
    xvfb.keyUp(test::xkey::A);
    xvfb.keyUp(test::xkey::ShiftLeft);
    xvfb.keyDown(test::xkey::ControlLeft);
    xvfb.tap(test::xkey::S);
    xvfb.keyUp(test::xkey::ControlLeft);
    xvfb.moveTo({350, 350});
    // The events come from the server on their own; the pause lets them arrive, as dispatch() is
    // called just once.
    test::sleepMs(100);
    ASSERT_TRUE(monitor->dispatch(handlers));

    EXPECT_EQ(clicks, (std::vector<MouseButton>{MouseButton::Left, MouseButton::Right}));
    // Shift, A (once), Control, S.
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[1].characters, "A");
    EXPECT_EQ(keys[1].modifiers, uint32_t(ShiftModifier));
    // Shift changes the reported character to "A", while Control leaves a plain "s" and shows only
    // in the modifiers.
    EXPECT_EQ(keys[3].characters, "s");
    EXPECT_EQ(keys[3].modifiers, uint32_t(ControlModifier));
    // At least one, as the number of changes on the way to the window is not fixed.
    EXPECT_GE(cursorChanges, 1);
    auto image = monitor->cursorImage();
    ASSERT_TRUE(image);
    EXPECT_GT(image->width, 0);
    // Four bytes per pixel with no padding between rows.
    EXPECT_EQ(image->argb.size(), image->width * image->height * 4);
}

TEST_F(X11Test, OwnWindowsAreRecognisedUnderThePointerAndInFocus)
{
    auto monitor = InputMonitor::create(nullptr);
    ASSERT_TRUE(monitor);
    const auto own = xvfb.createWindow({0, 0, 100, 100}, kRed, {.pid = uint32_t(::getpid())});
    // A window of another process, so that a yes for any window at all would fail the second
    // check.
    xvfb.createWindow({200, 0, 100, 100}, kBlue, {.pid = 1});
    xvfb.moveTo({50, 50});
    EXPECT_TRUE(monitor->pointerOverWindowOf(uint32_t(::getpid())));
    xvfb.moveTo({250, 50});
    EXPECT_FALSE(monitor->pointerOverWindowOf(uint32_t(::getpid())));
    // Focus is set directly, as no window manager runs here to do it. The sync makes sure it has
    // taken effect before the monitor is asked.
    xcb_set_input_focus(xvfb.connection(), XCB_INPUT_FOCUS_PARENT, own, XCB_CURRENT_TIME);
    xvfb.sync();
    EXPECT_TRUE(monitor->focusInWindowOf(uint32_t(::getpid())));
}

} // namespace
