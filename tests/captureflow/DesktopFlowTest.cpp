// The capture flow as a user meets it on a desktop with a window manager,
// a compositor and a tray (the test desktop), driven through XTest: the
// capsule's shadows only with a compositor, the bar above the overlays and
// on every workspace, its close button, Return in the region panel, menus
// that stay open for their toggles, no window that flickers as a recording
// starts, the focus handed back after a display recording starts, a
// minimized program left minimized, Escape on the bar, and the bar's place,
// also when it opens again. Screenshots of each state go under
// build/screenshots/captureflow/.

#include "common/BuildFolder.h"
#include "xdisplay/DesktopPrograms.h"
#include "xdisplay/ClickUntil.h"
#include "xdisplay/XTestClient.h"
#include "common/HangLimit.h"
#include "common/EventLoopWait.h"
#include "capture/CameraPreviewPanel.h"
#include "capture/CameraRecorder.h"
#include "capture/CaptureTestSupport.h"
#include "capture/ScreenRecorder.h"
#include "captureflow/BarButton.h"
#include "captureflow/CaptureBar.h"
#include "captureflow/CaptureFlowController.h"
#include "captureflow/CaptureSelectionController.h"
#include "captureflow/DeviceMenu.h"
#include "captureflow/FloatingPanel.h"
#include "captureflow/LiveCaptureFlow.h"
#include "captureflow/RegionField.h"
#include "captureflow/RegionPanel.h"
#include "captureflow/SelectionView.h"
#include "platform/desktop/AppSettings.h"
#include "storage/RecordingStore.h"
#include "OnTestDesktop.h"

#include <QApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace ostrel {
namespace {

using test::XTestClient;
using test::waitUntil;
namespace xkey = test::xkey;

constexpr uint8_t key1 = 10;
constexpr uint8_t key2 = 11;
constexpr uint8_t key3 = 12;
constexpr uint8_t key4 = 13;
constexpr uint8_t key0 = 19;
constexpr uint8_t keyTab = 23;
constexpr uint8_t keySpace = 65;

QPoint middleOnScreen(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

void saveImage(const QImage& image, const QString& name)
{
    QDir().mkpath(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER)));
    image.save(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER "/%1.png")).arg(name));
}

// What the user sees: the composited screen.
void saveScreen(const QString& name)
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        saveImage(screen->grabWindow(0).toImage(), name);
}

std::vector<uint32_t> property(XTestClient& client, xcb_window_t window, const char* name, xcb_atom_t type)
{
    auto* reply = xcb_get_property_reply(
        client.connection(), xcb_get_property(client.connection(), 0, window, client.atom(name), type, 0, 1024),
        nullptr);
    std::vector<uint32_t> values;
    if (reply && reply->format == 32 && reply->type == type) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

bool hasWindowManager(XTestClient& client)
{
    return !property(client, client.root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty();
}

xcb_window_t activeWindow(XTestClient& client)
{
    const auto active = property(client, client.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return active.empty() ? xcb_window_t(XCB_WINDOW_NONE) : active.front();
}

// Where a window really is on the screen, whatever Qt believes.
QRect onScreen(XTestClient& client, const QWidget* window)
{
    return client.screenGeometry(xcb_window_t(window->winId()));
}

// Twice the horizontal centre, exact for odd and even widths alike.
int doubleCentre(const QRect& rect)
{
    return 2 * rect.x() + rect.width();
}

// Asks the window manager to put a window in full-screen state, as the
// program itself would (xterm -fullscreen).
void makeFullScreen(XTestClient& client, xcb_window_t window)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = client.atom("_NET_WM_STATE");
    message.data.data32[0] = 1;  // add
    message.data.data32[1] = client.atom("_NET_WM_STATE_FULLSCREEN");
    message.data.data32[3] = 1;  // from the program
    xcb_send_event(client.connection(), 0, client.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    client.sync();
}

bool isNearColour(uint32_t actual, uint32_t expected)
{
    auto close = [](uint32_t a, uint32_t b) { return (a > b ? a - b : b - a) <= 24; };
    return close((actual >> 16) & 0xff, (expected >> 16) & 0xff) && close((actual >> 8) & 0xff, (expected >> 8) & 0xff)
        && close(actual & 0xff, expected & 0xff);
}

// Presses Ctrl with a key, as a hand does.
void tapWithControl(XTestClient& client, uint8_t key)
{
    client.keyDown(xkey::ControlLeft);
    client.tap(key);
    client.keyUp(xkey::ControlLeft);
}

// Counts the unmaps of windows, seen from a connection of its own.
class UnmapWatch {
public:
    void watch(xcb_window_t window)
    {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(client_.connection(), window, XCB_CW_EVENT_MASK, &mask);
        client_.sync();
    }
    int unmapsOf(xcb_window_t window)
    {
        client_.sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(client_.connection())) {
            if ((event->response_type & 0x7f) == XCB_UNMAP_NOTIFY)
                unmapped_.push_back(reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window);
            std::free(event);
        }
        return int(std::count(unmapped_.begin(), unmapped_.end(), window));
    }

private:
    XTestClient client_;
    std::vector<xcb_window_t> unmapped_;
};

class DesktopFlowTest : public test::OnTestDesktop<::testing::Test> {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the test display";
        ASSERT_TRUE(driver.ok());
        ASSERT_TRUE(desktop && desktop->ok()) << (desktop ? desktop->problem() : std::string());
        AppSettings::setValue(QStringLiteral("recordingCountdown"), 0);
        other = driver.createWindow(QRect(100, 100, 400, 300), 0x00c000,
                                    {.title = "Another program", .receivesInput = true});
        flow = std::make_unique<LiveCaptureFlow>(nullptr);
        flow->controller().openEditor = [this](const QString& path) { handedOff.push_back(path); };
    }

    void TearDown() override
    {
        flow.reset();
        if (driver.ok() && other)
            driver.destroy(other);
        const QDir unsaved(RecordingStore::unsavedDirectory());
        for (const QString& name : unsaved.entryList(QDir::Files))
            QFile::remove(unsaved.filePath(name));
    }

    CaptureFlowController& controller() { return flow->controller(); }
    CaptureBar& bar() { return flow->bar(); }
    xcb_window_t panelWindow() { return xcb_window_t(flow->panel().winId()); }
    // Whether the window manager stacks the bar over every overlay, as the
    // user sees it; true where the manager keeps no such list.
    bool barOverOverlays()
    {
        const std::vector<xcb_window_t> stacking = driver.stackedClients(); // bottom to top
        const auto barAt = std::find(stacking.begin(), stacking.end(), panelWindow());
        if (barAt == stacking.end())
            return true;
        for (SelectionView* view : flow->selection().views()) {
            const auto viewAt = std::find(stacking.begin(), stacking.end(), xcb_window_t(view->winId()));
            if (viewAt != stacking.end() && viewAt > barAt)
                return false;
        }
        return true;
    }

    void openBar()
    {
        controller().begin();
        ASSERT_TRUE(waitUntil([&] {
            return flow->panel().isVisible() && !flow->panel().isEntering() && bar().modeButton(0)->isVisible()
                && driver.isViewable(panelWindow());
        }));
    }

    // The overlay is up once it covers its whole screen where the user sees
    // it: an overlay a window manager moved would take clicks aimed at its
    // controls at the wrong place.
    void armWithClick(int modeIndex, SelectionMode expected)
    {
        driver.click(middleOnScreen(bar().modeButton(modeIndex)));
        ASSERT_TRUE(waitUntil([&] {
            const auto& views = flow->selection().views();
            return !views.empty() && views.front()->isVisible() && flow->selection().model().mode == expected
                && driver.isViewable(xcb_window_t(views.front()->winId()));
        })) << "no overlay after the click";
        for (SelectionView* view : flow->selection().views()) {
            EXPECT_TRUE(waitUntil([&] { return onScreen(driver, view) == view->screen()->geometry(); }))
                << "the overlay is at " << onScreen(driver, view).y() << " from the top, "
                << onScreen(driver, view).height() << " high";
        }
    }

    void stopRecording()
    {
        ASSERT_TRUE(waitUntil([&] { return bar().stopButton()->isVisible(); }));
        driver.click(middleOnScreen(bar().stopButton()));
        ASSERT_TRUE(waitUntil([&] { return !controller().isRecording() && !controller().isStopping(); }));
    }

    XTestClient driver;
    xcb_window_t other = 0;
    std::unique_ptr<LiveCaptureFlow> flow;
    std::vector<QString> handedOff;
};

// Clicks aimed at the bar reach it while the display overlay covers the
// screen, and the bar stays on screen on another workspace.
TEST_F(DesktopFlowTest, BarStaysAboveTheOverlayAndOnEveryWorkspace)
{
    openBar();
    armWithClick(0, SelectionMode::Display);
    // Some managers first raise the overlay that takes the focus over the
    // bar, which then comes back over it: the click comes once it has.
    ASSERT_TRUE(waitUntil([&] { return barOverOverlays(); })) << "the overlay stays over the bar";
    driver.moveTo(middleOnScreen(bar().systemAudioButton()));
    driver.click();
    ASSERT_TRUE(waitUntil([&] { return controller().systemAudioEnabled() || controller().isStarting()
                                    || controller().isRecording(); }));
    EXPECT_TRUE(controller().systemAudioEnabled()) << "the click went to the overlay";
    EXPECT_FALSE(controller().isStarting() || controller().isRecording());
    EXPECT_EQ(controller().armedMode(), CaptureMode::FullScreen);
    test::runEventsFor(100);
    saveScreen(QStringLiteral("desktop-bar-over-armed-overlay"));

    // Clicking the overlay raises it; the bar still comes first.
    controller().toggleMode(CaptureMode::Region);
    // Clicked once the display shows it: a click before lands on what lay
    // beneath.
    ASSERT_TRUE(waitUntil([&] {
        const auto& views = flow->selection().views();
        return !views.empty() && views.front()->isVisible() && driver.isViewable(xcb_window_t(views.front()->winId()));
    }));
    ASSERT_TRUE(test::clickArrived(driver, QPoint(40, 40))) << "the click reached no overlay";
    ASSERT_TRUE(waitUntil([&] { return barOverOverlays(); })) << "the clicked overlay stays over the bar";
    driver.click(middleOnScreen(bar().systemAudioButton()));
    ASSERT_TRUE(waitUntil([&] { return !controller().systemAudioEnabled(); })) << "the overlay came over the bar";
    controller().toggleMode(CaptureMode::Region);

    if (!hasWindowManager(driver))
        return;
    EXPECT_EQ(property(driver, panelWindow(), "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), std::vector<uint32_t>{0xFFFFFFFF})
        << "on every workspace";
    // Where the manager knows the sticky state, it carries it (openbox keeps
    // a window on every workspace by the desktop number alone).
    const auto supported = property(driver, driver.root(), "_NET_SUPPORTED", XCB_ATOM_ATOM);
    const xcb_atom_t sticky = driver.atom("_NET_WM_STATE_STICKY");
    if (std::find(supported.begin(), supported.end(), sticky) != supported.end()) {
        const auto states = property(driver, panelWindow(), "_NET_WM_STATE", XCB_ATOM_ATOM);
        EXPECT_NE(std::find(states.begin(), states.end(), sticky), states.end());
    }
    driver.askWindowManager(driver.root(), "_NET_CURRENT_DESKTOP", 1);
    ASSERT_TRUE(waitUntil([&] {
        return property(driver, driver.root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL) == std::vector<uint32_t>{1};
    }));
    test::runEventsFor(100);
    EXPECT_TRUE(driver.isViewable(panelWindow())) << "the bar left with the workspace";
    EXPECT_FALSE(driver.isViewable(other));
    driver.askWindowManager(driver.root(), "_NET_CURRENT_DESKTOP", 0);
    ASSERT_TRUE(waitUntil([&] { return driver.isViewable(other); }));
}

// The close button shows while the pointer is over the capsule, stays when
// the pointer reaches it, and its click leaves the capture. The bar opened
// again under the pointer resting there shows it again at once: it is the
// only way to cancel with the mouse.
TEST_F(DesktopFlowTest, CloseButtonShowsOnHoverStaysUnderThePointerAndCancels)
{
    driver.moveTo(QPoint(5, 5));
    openBar();
    BarButton* close = bar().closeButton();
    EXPECT_FALSE(close->isVisible()) << "shown without the pointer over the bar";
    const QPoint capsule = middleOnScreen(bar().capsule());
    driver.moveTo(capsule);
    ASSERT_TRUE(waitUntil([&] { return close->isVisible(); })) << "hovering the capsule shows the close button";
    EXPECT_EQ(close->size(), QSize(22, 22)) << "a round 22-point button";
    const QRect capsuleOnScreen(bar().capsule()->mapToGlobal(QPoint(0, 0)), bar().capsule()->size());
    const QRect closeOnScreen(close->mapToGlobal(QPoint(0, 0)), close->size());
    EXPECT_TRUE(capsuleOnScreen.intersects(closeOnScreen)) << "it straddles the capsule's corner";
    EXPECT_NEAR(closeOnScreen.right(), capsuleOnScreen.right() + 4, 1);
    EXPECT_NEAR(closeOnScreen.top(), capsuleOnScreen.top() - 4, 1);

    // As a hand moves there.
    const QPoint target = closeOnScreen.center();
    for (int i = 1; i <= 10; ++i) {
        driver.moveTo(capsule + (target - capsule) * i / 10);
        test::runEventsFor(15);
    }
    test::runEventsFor(150);
    ASSERT_TRUE(close->isVisible()) << "the close button vanished under the pointer";
    saveImage(flow->panel().grab().toImage(), QStringLiteral("desktop-bar-setup-close"));
    driver.click();
    ASSERT_TRUE(waitUntil([&] { return !flow->panel().isVisible(); })) << "the close button cancels";
    EXPECT_FALSE(controller().armedMode());

    // The pointer does not move.
    controller().begin();
    ASSERT_TRUE(waitUntil([&] { return flow->panel().isVisible() && !flow->panel().isEntering(); }));
    EXPECT_TRUE(waitUntil([&] { return close->isVisible() && close->opacity() == 1; }))
        << "the bar reopened under the pointer without its ×";
    EXPECT_EQ(QRect(close->mapToGlobal(QPoint(0, 0)), close->size()), closeOnScreen);
    saveScreen(QStringLiteral("desktop-bar-reopened-under-the-pointer"));
    driver.click();
    EXPECT_TRUE(waitUntil([&] { return !flow->panel().isVisible(); })) << "the × shown again does not cancel";
}

// Return in a field of the region panel applies that field and nothing
// more; the fields carry their glyphs.
TEST_F(DesktopFlowTest, ReturnInARegionFieldCommitsThatFieldOnly)
{
    AppSettings::setValue(QStringLiteral("recordingCountdown"), 10);
    openBar();
    armWithClick(2, SelectionMode::Region);
    RegionPanel* panel = flow->selection().regionPanel();
    ASSERT_NE(panel, nullptr);
    QLineEdit* width = panel->field(selection::RectField::Width);
    driver.click(middleOnScreen(width));
    ASSERT_TRUE(waitUntil([&] { return width->hasFocus(); }));
    driver.keyDown(xkey::ControlLeft);
    driver.tap(xkey::A);
    driver.keyUp(xkey::ControlLeft);
    for (uint8_t key : {key4, key0, key0})
        driver.tap(key);
    driver.tap(xkey::Return);
    ASSERT_TRUE(waitUntil([&] {
        const auto& rect = flow->selection().model().rect;
        return rect && rect->width() == 400;
    })) << "the width was not applied";
    test::runEventsFor(300);
    EXPECT_FALSE(controller().countdownRemaining()) << "Return in the field started the recording";
    EXPECT_FALSE(controller().isStarting() || controller().isRecording());
    EXPECT_FALSE(flow->selection().views().empty());

    // Size and position fields with their glyphs: across, then down.
    const struct {
        selection::RectField field;
        const char* icon;
    } glyphs[] = {{selection::RectField::Width, "arrow.left.and.right"},
                  {selection::RectField::Height, "arrow.up.and.down"},
                  {selection::RectField::X, "arrow.left.and.right"},
                  {selection::RectField::Y, "arrow.up.and.down"}};
    for (const auto& glyph : glyphs) {
        auto* box = qobject_cast<RegionField*>(panel->field(glyph.field)->parentWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), QLatin1String(glyph.icon));
        EXPECT_GE(panel->field(glyph.field)->x(), 18) << "the text starts after the glyph";
    }
    saveScreen(QStringLiteral("desktop-area-overlay"));
    controller().cancel();
}

// With a compositing manager the capsule casts its two shadows (black 0.34
// blurred 24 and 10 below it, black 0.18 blurred 4 and 1 below it) on what
// lies beneath, inside the panel's margin; without one the panel is cut to
// the capsule's outline and what lies beneath shows unchanged around it.
TEST_F(DesktopFlowTest, CapsuleCastsItsShadowsOnlyWithACompositor)
{
    const QSize screen = driver.screenSize();
    constexpr uint32_t light = 0xe6e6e6;
    const xcb_window_t backdrop = driver.createWindow(QRect(0, screen.height() - 320, screen.width(), 320), light,
                                                      {.title = "Light backdrop", .takesFocus = false});
    driver.moveTo(QPoint(5, 5));
    for (const bool compositing : {true, false}) {
        SCOPED_TRACE(compositing ? "with a compositing manager" : "without a compositing manager");
        ASSERT_TRUE(desktop->setCompositor(compositing)) << desktop->problem();
        openBar();
        FloatingPanel& panel = flow->panel();
        ASSERT_TRUE(waitUntil([&] { return onScreen(driver, &panel) == panel.geometry(); }));
        const QRect capsule(bar().capsule()->mapToGlobal(QPoint(0, 0)), bar().capsule()->size());
        const QRect window = panel.geometry();
        ASSERT_GE(window.bottom() - capsule.bottom(), 40) << "no margin below the capsule for its shadow";
        // Well inside the capsule's straight stretch, and beside where a
        // warning box (at most 360 wide, centred) would hang below it.
        const int x = capsule.left() + 60;
        ASSERT_LT(x, capsule.center().x() - 180);
        auto at = [&](const std::vector<uint32_t>& pixels, QPoint p) {
            return pixels[std::size_t(p.y()) * std::size_t(screen.width()) + std::size_t(p.x())] & 0xffffff;
        };
        auto grey = [](uint32_t pixel) { return int((pixel >> 8) & 0xff); };
        // Settled: the capsule itself is on the screen.
        const std::vector<uint32_t> pixels = driver.settledScreen([&](const std::vector<uint32_t>& shown) {
            return !shown.empty() && !isNearColour(at(shown, capsule.center()), light);
        });
        ASSERT_FALSE(pixels.empty());
        QImage shot(window.size(), QImage::Format_RGB32);
        for (int y = 0; y < window.height(); ++y)
            for (int col = 0; col < window.width(); ++col)
                shot.setPixel(col, y, at(pixels, window.topLeft() + QPoint(col, y)));
        saveImage(shot, compositing ? QStringLiteral("desktop-bar-shadows")
                                    : QStringLiteral("desktop-bar-no-compositor-no-shadow"));
        // Below the capsule: as dark as the two shadows make the light
        // backdrop there (within a few levels), fading to nothing by the
        // panel's edge; beside the panel: the backdrop.
        const int plain = grey(light);
        const int justBelow = grey(at(pixels, QPoint(x, capsule.bottom() + 3)));
        const int lower = grey(at(pixels, QPoint(x, capsule.bottom() + 20)));
        const int edge = grey(at(pixels, QPoint(x, window.bottom() - 1)));
        EXPECT_TRUE(isNearColour(at(pixels, QPoint(window.left() - 10, capsule.bottom() + 3)), light));
        if (compositing) {
            EXPECT_LE(justBelow, plain - 40) << "no shadow just below the capsule";
            EXPECT_GE(justBelow, plain - 110) << "the shadow is darker than its two layers";
            EXPECT_LT(justBelow, lower) << "the shadow does not fade downwards";
            EXPECT_LE(lower, plain - 8) << "the wide shadow does not reach 20 points below";
            EXPECT_GE(edge, plain - 6) << "the shadow is cut at the panel's edge";
            // Above the capsule the shadow, cast downwards, is faint.
            const int above = grey(at(pixels, QPoint(x, capsule.top() - 3)));
            EXPECT_GT(above, justBelow + 25);
        } else {
            EXPECT_NEAR(justBelow, plain, 3) << "a shadow without a compositing manager";
            EXPECT_NEAR(lower, plain, 3);
            const QRect local = bar().capsule()->geometry().translated(bar().pos());
            EXPECT_TRUE(panel.mask().contains(local.center())) << "the panel is not cut to the capsule";
            EXPECT_FALSE(panel.mask().contains(QPoint(local.left() + 60, local.bottom() + 3)));
        }
        controller().cancel();
        ASSERT_TRUE(waitUntil([&] { return !panel.isVisible(); }));
    }
    ASSERT_TRUE(desktop->setCompositor(true)) << desktop->problem();
    driver.destroy(backdrop);
}

// "Auto-zoom" in the settings menu toggles with the menu left open, twice
// in a row ("Show preview" in the camera menu is kept open the same way).
TEST_F(DesktopFlowTest, SetupMenuTogglesKeepTheMenuOpen)
{
    openBar();
    struct Toggle {
        BarButton* button;
        const char* label;
        std::function<bool()> value;
    };
    const std::vector<Toggle> toggles = {
        {bar().settingsButton(), "Auto-zoom",
         [] { return AppSettings::contains(QStringLiteral("autoZoomDefault"))
                  ? AppSettings::boolValue(QStringLiteral("autoZoomDefault")) : true; }},
    };
    for (const Toggle& toggle : toggles) {
        driver.click(middleOnScreen(toggle.button));
        ASSERT_TRUE(waitUntil([&] {
            return bar().openMenu() && bar().openMenu()->isVisible()
                   && driver.isViewable(xcb_window_t(bar().openMenu()->winId()));
        })) << toggle.label;
        DeviceMenu* menu = bar().openMenu();
        int row = -1;
        for (int i = 0; i < menu->rowCount(); ++i)
            row = menu->row(i).label == QLatin1String(toggle.label) ? i : row;
        ASSERT_GE(row, 0);
        const bool before = toggle.value();
        EXPECT_EQ(menu->row(row).selected, before);
        ASSERT_TRUE(test::clickArrived(driver, menu->mapToGlobal(menu->rowRect(row).center()))) << toggle.label;
        ASSERT_TRUE(waitUntil([&] { return toggle.value() != before; })) << toggle.label;
        ASSERT_TRUE(bar().openMenu() && menu->isVisible()) << toggle.label << " closed its menu";
        EXPECT_EQ(menu->row(row).selected, !before);
        driver.click(menu->mapToGlobal(menu->rowRect(row).center()));
        ASSERT_TRUE(waitUntil([&] { return toggle.value() == before; })) << "a second toggle in a row";
        driver.tap(xkey::Escape);
        ASSERT_TRUE(waitUntil([&] { return !bar().openMenu(); }));
    }
    controller().cancel();
}

// Whichever of the bar's menus was open, once it closes the close button
// follows the pointer: gone when the pointer left the capsule meanwhile.
TEST_F(DesktopFlowTest, CloseButtonFollowsThePointerAfterAMenuCloses)
{
    openBar();
    BarButton* close = bar().closeButton();
    for (BarButton* button : {bar().cameraButton(), bar().microphoneButton(), bar().settingsButton()}) {
        driver.moveTo(middleOnScreen(button));
        ASSERT_TRUE(waitUntil([&] { return close->isVisible(); })) << "hovering the capsule shows the close button";
        driver.click(middleOnScreen(button));
        ASSERT_TRUE(waitUntil([&] { return bar().openMenu() && bar().openMenu()->isVisible(); }));
        driver.moveTo(QPoint(20, 20));
        test::runEventsFor(100);
        driver.tap(xkey::Escape);
        ASSERT_TRUE(waitUntil([&] { return !bar().openMenu(); }));
        EXPECT_TRUE(waitUntil([&] { return !close->isVisible(); }, test::hangLimitMs()))
            << "the close button stays with the pointer off the capsule";
    }
    controller().cancel();
}

// Neither the bar nor the area's overlay is unmapped as the recording
// starts; the overlay lets clicks through and the keyboard go.
TEST_F(DesktopFlowTest, NoWindowFlickersAsTheRecordingStarts)
{
    UnmapWatch watch;
    openBar();
    watch.watch(panelWindow());
    armWithClick(2, SelectionMode::Region);
    SelectionView* overlay = flow->selection().views().front();
    const xcb_window_t overlayWindow = xcb_window_t(overlay->winId());
    watch.watch(overlayWindow);
    ASSERT_TRUE(waitUntil([&] { return overlay->isActiveWindow(); }));
    driver.tap(xkey::Return);
    ASSERT_TRUE(waitUntil([&] { return controller().isRecording() && bar().row() == CaptureBar::Row::Recording; }))
        << flow->screenRecorder().lastError().value_or(QString()).toStdString();
    test::runEventsFor(300);
    EXPECT_EQ(watch.unmapsOf(panelWindow()), 0) << "the bar flickered";
    EXPECT_EQ(watch.unmapsOf(overlayWindow), 0) << "the overlay flickered";
    ASSERT_EQ(flow->selection().views().size(), 1u);
    EXPECT_TRUE(overlay->isVisible() && overlay->isRecordingMode());
    EXPECT_TRUE(overlay->windowFlags().testFlag(Qt::WindowTransparentForInput));
    saveScreen(QStringLiteral("desktop-recording-area"));
    saveImage(flow->panel().grab().toImage(), QStringLiteral("desktop-bar-recording"));
    stopRecording();
}

// The area's overlay takes the keyboard however late the program gets to
// see it mapped: the bar, put back over it meanwhile, must not have asked
// for the focus (xfwm4 takes a raise as that, and the later request wins).
TEST_F(DesktopFlowTest, TheAreasOverlayTakesTheKeyboardHoweverLateTheProgramSeesItMapped)
{
    openBar();
    ASSERT_TRUE(waitUntil([&] { return flow->panel().isActiveWindow(); }));
    // Once the overlay is up and the bar put back over it, not one event of
    // this program's is handled until the window manager has done both.
    CaptureSelectionController& selection = flow->selection();
    bool managed = false;
    xcb_window_t keyboardBefore = XCB_WINDOW_NONE;
    xcb_window_t keyboardThen = XCB_WINDOW_NONE;
    const std::function<void()> putBarBack = selection.onOverlaysRaised;
    selection.onOverlaysRaised = [&] {
        if (managed || selection.views().empty()) {
            putBarBack();
            return;
        }
        const xcb_window_t overlay = xcb_window_t(selection.views().front()->winId());
        auto holdUntil = [&](const std::function<bool()>& done) {
            for (QDeadlineTimer deadline(test::hangLimitMs()); !done() && !deadline.hasExpired();)
                QThread::msleep(5);
            return done();
        };
        auto overlayManaged = [&] {
            const std::vector<xcb_window_t> stacking = driver.stackedClients();
            return driver.isViewable(overlay) && std::find(stacking.begin(), stacking.end(), overlay) != stacking.end();
        };
        holdUntil(overlayManaged);
        keyboardBefore = driver.focused();
        putBarBack();
        managed = holdUntil([&] { return overlayManaged() && barOverOverlays(); });
        keyboardThen = driver.focused();
    };
    controller().toggleMode(CaptureMode::Region);
    ASSERT_TRUE(waitUntil([&] { return !selection.views().empty(); }));
    selection.onOverlaysRaised = putBarBack;
    ASSERT_TRUE(managed) << "the window manager never showed the overlay under the bar";
    SelectionView* overlay = selection.views().front();
    // A manager that gave the new overlay the keyboard as it mapped it (openbox
    // on a busy machine may not yet) keeps it there as the bar goes over it.
    if (keyboardBefore == xcb_window_t(overlay->winId())) {
        EXPECT_EQ(keyboardThen, keyboardBefore) << "the bar took the keyboard back as it was put over";
    }
    EXPECT_TRUE(waitUntil([&] { return overlay->isActiveWindow() && driver.focused() == xcb_window_t(overlay->winId()); }))
        << "the bar kept the keyboard";
    driver.tap(xkey::Escape);
    EXPECT_TRUE(waitUntil([&] { return selection.views().empty() && !controller().armedMode(); }))
        << "Escape did not reach the overlay";
    controller().cancel();
}

// A display recording gives the focus back to the program the user was in.
TEST_F(DesktopFlowTest, FocusReturnsToThePreviousProgramWhenADisplayRecordingStarts)
{
    const bool managed = hasWindowManager(driver);
    if (managed)
        driver.askWindowManager(other, "_NET_ACTIVE_WINDOW", 2);
    else
        driver.focus(other);
    ASSERT_TRUE(waitUntil([&] { return driver.focused() == other; }));
    openBar();
    armWithClick(0, SelectionMode::Display);
    ASSERT_NE(driver.focused(), other) << "the overlay takes the keyboard";
    driver.click(QPoint(900, 700));
    ASSERT_TRUE(waitUntil([&] { return controller().isRecording(); }))
        << flow->screenRecorder().lastError().value_or(QString()).toStdString();
    EXPECT_TRUE(waitUntil([&] { return driver.focused() == other; })) << "focus went to " << driver.focused();
    if (managed) {
        EXPECT_EQ(activeWindow(driver), other);
    }
    stopRecording();
}

// The program the user was in last before the recording gets the focus
// back, also one clicked while the bar was up (not the one active when the
// bar opened).
TEST_F(DesktopFlowTest, FocusReturnsToTheProgramClickedWhileTheBarWasUp)
{
    if (!hasWindowManager(driver))
        GTEST_SKIP() << "needs the window manager";
    const xcb_window_t first = driver.createWindow(QRect(560, 120, 300, 200), 0x2050c0,
                                                   {.title = "First program", .receivesInput = true});
    driver.askWindowManager(first, "_NET_ACTIVE_WINDOW", 2);
    ASSERT_TRUE(waitUntil([&] { return driver.focused() == first; }));
    openBar();
    driver.click(QPoint(300, 250));  // into the other program
    ASSERT_TRUE(waitUntil([&] { return activeWindow(driver) == other; })) << "the click did not activate it";
    // The flow has heard of the change before the next click: XTest clicks
    // come faster than a person's, and a loaded machine may otherwise read
    // the active window only once the click on the bar has changed it again.
    ASSERT_TRUE(waitUntil([&] { return controller().previousProgram() == other; }))
        << "the flow never took the clicked program";
    armWithClick(0, SelectionMode::Display);
    driver.click(QPoint(900, 700));
    ASSERT_TRUE(waitUntil([&] { return controller().isRecording(); }))
        << flow->screenRecorder().lastError().value_or(QString()).toStdString();
    EXPECT_TRUE(waitUntil([&] { return activeWindow(driver) == other && driver.focused() == other; }, test::hangLimitMs()))
        << "focus went to " << driver.focused() << " (the first program is " << first << ")";
    stopRecording();
    driver.destroy(first);
}

// The camera's preview stays on screen on every workspace, as the bar does.
TEST_F(DesktopFlowTest, CameraPreviewIsOnEveryWorkspace)
{
    if (!hasWindowManager(driver))
        GTEST_SKIP() << "needs the window manager";
    flow.reset();
    const QString camera = QStringLiteral("Test camera");
    AppSettings::setValue(QStringLiteral("cameraDeviceID"), camera);
    AppSettings::remove(QStringLiteral("cameraPreview"));
    flow = std::make_unique<LiveCaptureFlow>(nullptr, nullptr, test::testCameras(camera));
    openBar();
    CameraPreviewPanel* preview = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        preview = flow->camera().previewPanel();
        return preview && preview->isVisible() && driver.isViewable(xcb_window_t(preview->winId()));
    })) << "the preview never showed";
    const xcb_window_t window = xcb_window_t(preview->winId());
    EXPECT_EQ(property(driver, window, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), std::vector<uint32_t>{0xFFFFFFFF});
    driver.askWindowManager(driver.root(), "_NET_CURRENT_DESKTOP", 1);
    ASSERT_TRUE(waitUntil([&] {
        return property(driver, driver.root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL) == std::vector<uint32_t>{1};
    }));
    ASSERT_TRUE(waitUntil([&] { return !driver.isViewable(other); })) << "the workspace did not change";
    EXPECT_TRUE(driver.isViewable(window)) << "the preview left with the workspace";
    EXPECT_TRUE(driver.isViewable(panelWindow()));
    driver.askWindowManager(driver.root(), "_NET_CURRENT_DESKTOP", 0);
    ASSERT_TRUE(waitUntil([&] { return driver.isViewable(other); }));
    controller().cancel();
    AppSettings::remove(QStringLiteral("cameraDeviceID"));
}

// A program the user minimized is not brought back by a display recording,
// whether it was minimized before the bar opened (it is then not the one
// the focus goes back to) or while the bar was up.
TEST_F(DesktopFlowTest, MinimizedProgramStaysMinimizedWhenADisplayRecordingStarts)
{
    if (!hasWindowManager(driver))
        GTEST_SKIP() << "needs the window manager";
    for (const bool whileBarIsUp : {false, true}) {
        SCOPED_TRACE(whileBarIsUp ? "minimized while the bar is up" : "minimized before the bar opened");
        driver.askWindowManager(other, "_NET_ACTIVE_WINDOW", 2);
        ASSERT_TRUE(waitUntil([&] { return driver.isViewable(other) && driver.focused() == other; }));
        auto minimize = [&] {
            driver.askWindowManager(other, "WM_CHANGE_STATE", 3);  // IconicState, as its minimize button asks
            ASSERT_TRUE(waitUntil([&] { return !driver.isViewable(other); })) << "never minimized";
        };
        if (!whileBarIsUp)
            minimize();
        openBar();
        if (whileBarIsUp)
            minimize();
        armWithClick(0, SelectionMode::Display);
        driver.click(QPoint(900, 700));
        ASSERT_TRUE(waitUntil([&] { return controller().isRecording(); }))
            << flow->screenRecorder().lastError().value_or(QString()).toStdString();
        // The focus was handed on before the recorder started; a manager
        // restores a window it is asked to activate at once.
        EXPECT_FALSE(waitUntil([&] { return driver.isViewable(other); }, 2000))
            << "the minimized window came back into the recording";
        stopRecording();
        handedOff.clear();
    }
}

// However the bar was left (here in device mode, after every mode had been
// tried, closed with its ×), the next "New recording" opens it whole: the
// setup row at its own size, centred, with every control, with and without
// a compositing manager.
TEST_F(DesktopFlowTest, BarReopensWholeAfterDeviceModeWasClosed)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const bool compositing : {true, false}) {
        SCOPED_TRACE(compositing ? "with a compositing manager" : "without a compositing manager");
        ASSERT_TRUE(desktop->setCompositor(compositing)) << desktop->problem();
        driver.moveTo(QPoint(5, 5));
        openBar();
        FloatingPanel& panel = flow->panel();
        ASSERT_TRUE(waitUntil([&] { return onScreen(driver, &panel) == panel.geometry(); }));
        const QRect whole = panel.geometry();
        EXPECT_NEAR(doubleCentre(whole), doubleCentre(area), 2);
        // The window manager's late answer to the hidden bar (its last size)
        // raced the bar opening again: it came in some rounds only.
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            armWithClick(0, SelectionMode::Display);
            armWithClick(1, SelectionMode::Window);
            armWithClick(2, SelectionMode::Region);
            driver.click(middleOnScreen(bar().modeButton(3)));
            ASSERT_TRUE(waitUntil([&] {
                return bar().row() == CaptureBar::Row::Device && bar().backButton()->isVisible()
                    && onScreen(driver, &panel) == panel.geometry();
            }));
            driver.moveTo(middleOnScreen(bar().capsule()));
            ASSERT_TRUE(waitUntil([&] {
                return bar().closeButton()->isVisible() && onScreen(driver, &panel) == panel.geometry();
            }));
            driver.click(middleOnScreen(bar().closeButton()));
            ASSERT_TRUE(waitUntil([&] { return !panel.isVisible(); })) << "the × did not close the bar";
            driver.moveTo(QPoint(5, 5));
            driver.sync();

            // As the tray's "New recording" does.
            controller().begin();
            ASSERT_TRUE(waitUntil([&] {
                return panel.isVisible() && !panel.isEntering() && onScreen(driver, &panel) == panel.geometry();
            })) << "shown " << panel.isVisible() << ", entering " << panel.isEntering() << ", at "
                << panel.x() << "," << panel.y() << " " << panel.width() << "x" << panel.height() << ", on screen at "
                << onScreen(driver, &panel).x() << "," << onScreen(driver, &panel).y() << " "
                << onScreen(driver, &panel).width() << "x" << onScreen(driver, &panel).height();
            EXPECT_TRUE(waitUntil([&] { return panel.geometry() == whole && onScreen(driver, &panel) == whole; }))
                << "reopened at " << panel.x() << "," << panel.y() << " " << panel.width() << "x" << panel.height()
                << " around a bar " << bar().width() << " wide";
            EXPECT_EQ(bar().row(), CaptureBar::Row::Setup);
            EXPECT_TRUE(waitUntil([&] { return driver.focused() == panelWindow(); })) << "the bar has no keyboard";
            // Nothing of the last time's pointer: no × and no hovered control.
            EXPECT_FALSE(bar().closeButton()->isVisible()) << "the × shows with the pointer away";
            const QRect capsule(bar().capsule()->mapToGlobal(QPoint(0, 0)), bar().capsule()->size());
            std::vector<BarButton*> controls{bar().cameraButton(), bar().microphoneButton(), bar().systemAudioButton(),
                                             bar().settingsButton()};
            for (int i = 0; i < 4; ++i)
                controls.push_back(bar().modeButton(i));
            for (BarButton* control : controls) {
                const QRect where(control->mapToGlobal(QPoint(0, 0)), control->size());
                EXPECT_TRUE(control->isVisible() && capsule.contains(where))
                    << control->symbol().toStdString() << " missing from the capsule";
                EXPECT_FALSE(control->isHovered()) << control->symbol().toStdString() << " looks hovered";
            }
            if (compositing && round == 0)
                saveScreen(QStringLiteral("desktop-bar-reopened-after-device"));
        }
        controller().cancel();
    }
    ASSERT_TRUE(desktop->setCompositor(true)) << desktop->problem();
}

// Escape with the keyboard on the bar does what its close button's tooltip
// ("Cancel  Esc") says, with no mode chosen, in area mode (reached with Tab
// from the overlay) and in device mode; during a countdown it ends only the
// countdown, once, whether the countdown's own watch or the bar takes the
// press first.
TEST_F(DesktopFlowTest, EscapeOnTheBarCancelsAsItsCloseButtonSays)
{
    const struct {
        const char* name;
        std::optional<uint8_t> digit;
    } cases[] = {{"area", key3}, {"device", key4}, {"no mode", std::nullopt}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        driver.moveTo(QPoint(300, 250));
        openBar();
        // The keyboard is the bar's (X's focus on it), also when it opens again.
        ASSERT_TRUE(waitUntil([&] { return driver.focused() == panelWindow(); })) << "the bar takes the keyboard";
        if (each.digit)
            tapWithControl(driver, *each.digit);
        if (each.digit == key3) {
            ASSERT_TRUE(waitUntil([&] {
                const auto& views = flow->selection().views();
                return !views.empty() && views.front()->isActiveWindow();
            }));
            // Through the area's fields, on to the bar.
            for (QDeadlineTimer deadline(test::hangLimitMs());
                 !(flow->panel().isActiveWindow() && bar().modeButton(0)->hasFocus()) && !deadline.hasExpired();) {
                driver.tap(keyTab);
                waitUntil([&] { return flow->panel().isActiveWindow() && bar().modeButton(0)->hasFocus(); }, 500);
            }
            ASSERT_TRUE(flow->panel().isActiveWindow() && bar().modeButton(0)->hasFocus()) << "Tab never reached the bar";
        } else if (each.digit == key4) {
            ASSERT_TRUE(waitUntil([&] { return bar().row() == CaptureBar::Row::Device && driver.focused() == panelWindow(); }));
        }
        driver.tap(xkey::Escape);
        ASSERT_TRUE(waitUntil([&] { return !flow->panel().isVisible(); })) << "Escape did not cancel";
        EXPECT_FALSE(controller().armedMode());
        EXPECT_TRUE(flow->selection().views().empty()) << "the overlay stayed";
    }

    SCOPED_TRACE("countdown");
    AppSettings::setValue(QStringLiteral("recordingCountdown"), 10);
    openBar();
    tapWithControl(driver, key3);
    ASSERT_TRUE(waitUntil([&] { return !flow->selection().views().empty() && flow->selection().views().front()->isActiveWindow(); }));
    for (QDeadlineTimer deadline(test::hangLimitMs());
         !(flow->panel().isActiveWindow() && bar().modeButton(0)->hasFocus()) && !deadline.hasExpired();) {
        driver.tap(keyTab);
        waitUntil([&] { return flow->panel().isActiveWindow() && bar().modeButton(0)->hasFocus(); }, 500);
    }
    ASSERT_TRUE(flow->panel().isActiveWindow() && bar().modeButton(0)->hasFocus()) << "Tab never reached the bar";
    driver.tap(xkey::Return);
    ASSERT_TRUE(waitUntil([&] { return bar().row() == CaptureBar::Row::Countdown; }));
    driver.tap(xkey::Escape);
    ASSERT_TRUE(waitUntil([&] { return bar().row() == CaptureBar::Row::Setup; }));
    EXPECT_FALSE(waitUntil([&] { return !flow->panel().isVisible(); }, 1000)) << "one Escape closed the whole bar";
    EXPECT_FALSE(controller().countdownRemaining());
    AppSettings::setValue(QStringLiteral("recordingCountdown"), 0);
    controller().cancel();
}

// The bar rises into its place, centred above the bottom of the screen's
// free area, and never moves sideways, even while its content settles.
TEST_F(DesktopFlowTest, BarOpensCentredWhereItBelongsWithoutJumping)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    controller().begin();
    std::vector<QRect> seen;
    waitUntil([&] {
        seen.push_back(flow->panel().geometry());
        return !flow->panel().isEntering() && flow->panel().isVisible();
    });
    test::runEventsFor(200);
    const QRect area = screen->availableGeometry();
    const QRect placed = flow->panel().geometry();
    for (const QRect& frame : seen)
        EXPECT_NEAR(frame.center().x(), placed.center().x(), 1) << "moved sideways while rising";
    EXPECT_NEAR(2 * placed.x() + placed.width(), 2 * area.x() + area.width(), 2) << "not centred";
    EXPECT_EQ(placed.bottom(), area.bottom() - 8);
    // Where the window really is on the screen.
    auto* where = xcb_translate_coordinates_reply(
        driver.connection(), xcb_translate_coordinates(driver.connection(), panelWindow(), driver.root(), 0, 0),
        nullptr);
    ASSERT_NE(where, nullptr);
    EXPECT_EQ(QPoint(where->dst_x, where->dst_y), placed.topLeft());
    std::free(where);
}

// The bar cancelled and opened again before the window manager has let go
// of it (a manager busy elsewhere answers late) comes back as it opens the
// first time: on every workspace, at the size of what it shows, where it
// belongs.
TEST_F(DesktopFlowTest, BarOpenedAgainBeforeTheManagerLetsGoComesBackWhole)
{
    if (!hasWindowManager(driver))
        GTEST_SKIP() << "about a window manager's answers";
    openBar();
    ASSERT_TRUE(waitUntil([&] { return driver.focused() == panelWindow(); }));
    // Last on the device row, wider than the row the bar opens with.
    tapWithControl(driver, key4);
    ASSERT_TRUE(waitUntil([&] { return bar().row() == CaptureBar::Row::Device && !flow->panel().isEntering(); }));
    ASSERT_TRUE(desktop->pauseWindowManager(true)) << "no window manager to hold";
    // Whatever happens, the manager goes on before the next test.
    const auto resume = qScopeGuard([] { desktop->pauseWindowManager(false); });
    controller().cancel();
    // The manager goes on while the program opens the bar again: it then
    // meets the hiding and the showing in a row.
    std::thread later([programs = desktop.get()] {
        QThread::msleep(100);
        programs->pauseWindowManager(false);
    });
    controller().begin();
    later.join();
    FloatingPanel& panel = flow->panel();
    waitUntil([&] {
        return panel.isVisible() && !panel.isEntering() && bar().row() == CaptureBar::Row::Setup
            && driver.isViewable(panelWindow()) && onScreen(driver, &panel) == panel.geometry();
    });
    ASSERT_TRUE(driver.isViewable(panelWindow())) << "the bar did not come back";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(onScreen(driver, &panel), panel.geometry()) << "on screen at " << onScreen(driver, &panel).width()
                                                           << " wide, for " << panel.width();
    EXPECT_NEAR(doubleCentre(panel.geometry()), doubleCentre(area), 2) << "not centred";
    EXPECT_EQ(panel.geometry().bottom(), area.bottom() - 8);
    EXPECT_EQ(property(driver, panelWindow(), "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), std::vector<uint32_t>{0xFFFFFFFF})
        << "not on every workspace";
    driver.askWindowManager(driver.root(), "_NET_CURRENT_DESKTOP", 1);
    ASSERT_TRUE(waitUntil([&] {
        return property(driver, driver.root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL) == std::vector<uint32_t>{1};
    }));
    EXPECT_TRUE(waitUntil([&] { return driver.isViewable(panelWindow()); })) << "the bar left with the workspace";
    driver.askWindowManager(driver.root(), "_NET_CURRENT_DESKTOP", 0);
    ASSERT_TRUE(waitUntil([&] {
        return property(driver, driver.root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL) == std::vector<uint32_t>{0};
    }));
    // Its controls take the clicks aimed at them.
    driver.click(middleOnScreen(bar().modeButton(3)));
    EXPECT_TRUE(waitUntil([&] { return bar().row() == CaptureBar::Row::Device; })) << "a click on Device missed";
    controller().cancel();
}

// Whatever the bar shows next (the countdown and back, the device row and
// back), it ends centred 8 points above the bottom of the screen's free
// area, on screen as well as in Qt's idea of it, and never strays sideways
// on its way there (not even at the width of two rows at once). Once the user has dragged it, a change keeps the centre
// and the bottom edge where the user left them.
TEST_F(DesktopFlowTest, BarStaysCentredAfterEveryContentChange)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    AppSettings::setValue(QStringLiteral("recordingCountdown"), 10);
    driver.moveTo(QPoint(5, 5));
    openBar();
    FloatingPanel& panel = flow->panel();
    std::vector<QRect> seen;
    auto watchUntil = [&](const std::function<bool()>& done) {
        return waitUntil([&] {
            // Qt's frames only: a window manager may move the frame and
            // resize the window inside it by two requests.
            seen.push_back(panel.geometry());
            return done();
        });
    };
    // Where the bar belongs: the centre (doubled) and the bottom edge.
    int centre = doubleCentre(area);
    int bottom = area.bottom() - 8;
    auto expectPlaced = [&](const std::string& after) {
        ASSERT_TRUE(watchUntil([&] { return onScreen(driver, &panel) == panel.geometry(); })) << after;
        test::runEventsFor(200);
        const QRect frame = panel.geometry();
        EXPECT_EQ(onScreen(driver, &panel), frame) << after;
        EXPECT_NEAR(doubleCentre(frame), centre, 2) << "not centred after " << after << ": " << frame.x() << "+"
                                                    << frame.width() << " for " << centre;
        EXPECT_EQ(frame.bottom(), bottom) << after;
        for (const QRect& each : seen)
            EXPECT_NEAR(doubleCentre(each), centre, 2)
                << "off centre during " << after << ": " << each.x() << "+" << each.width() << " for " << centre;
        seen.clear();
    };
    auto cancelledCountdown = [&](const std::string& when) {
        armWithClick(2, SelectionMode::Region);
        ASSERT_TRUE(waitUntil([&] { return flow->selection().views().front()->isActiveWindow(); }));
        driver.tap(xkey::Return);
        ASSERT_TRUE(watchUntil([&] {
            return bar().row() == CaptureBar::Row::Countdown && bar().countdownCancel()->isVisible();
        })) << when;
        expectPlaced("the countdown showed " + when);
        driver.click(middleOnScreen(bar().countdownCancel()));
        ASSERT_TRUE(watchUntil([&] { return bar().row() == CaptureBar::Row::Setup && !controller().countdownRemaining(); }))
            << when;
        expectPlaced("a cancelled countdown " + when);
        for (const BarButton* button : bar().findChildren<BarButton*>())
            EXPECT_FALSE(button->showsFocusRing()) << "a focus ring nobody tabbed to, on " << button->symbol().toStdString();
    };
    auto deviceAndBack = [&](const std::string& when) {
        driver.click(middleOnScreen(bar().modeButton(3)));
        ASSERT_TRUE(watchUntil([&] { return bar().row() == CaptureBar::Row::Device && bar().backButton()->isVisible(); }));
        expectPlaced("Device " + when);
        driver.click(middleOnScreen(bar().backButton()));
        ASSERT_TRUE(watchUntil([&] { return bar().row() == CaptureBar::Row::Setup; }));
        expectPlaced("Device, then Back " + when);
    };

    cancelledCountdown("");
    deviceAndBack("");
    saveScreen(QStringLiteral("desktop-bar-centred-after-cancelled-countdown"));

    // The user drags the bar by its capsule's edge, up and to the left.
    const QPoint grip = bar().capsule()->mapToGlobal(QPoint(5, bar().capsule()->height() / 2));
    driver.drag(grip, grip - QPoint(300, 400));
    ASSERT_TRUE(waitUntil([&] { return panel.userPositioned() && onScreen(driver, &panel) == panel.geometry(); }));
    test::runEventsFor(200);
    ASSERT_TRUE(waitUntil([&] { return onScreen(driver, &panel) == panel.geometry(); }));
    centre = doubleCentre(panel.geometry());
    bottom = panel.geometry().bottom();
    EXPECT_NEAR(centre, doubleCentre(area) - 600, 4);
    seen.clear();
    for (const char* round : {"(dragged)", "(dragged, again)"})
        cancelledCountdown(round);
    deviceAndBack("(dragged)");
    AppSettings::setValue(QStringLiteral("recordingCountdown"), 0);
}

// Another program's window in full-screen state with the focus covers the
// screen: the bar stays above it when that program takes the focus back
// and while a display recording hands the focus to it, with and without a
// compositing manager; clicks on the bar reach it.
TEST_F(DesktopFlowTest, BarStaysAboveAFocusedFullScreenWindow)
{
    if (!hasWindowManager(driver))
        GTEST_SKIP() << "needs the window manager";
    const uint32_t red = 0xd02020;
    const QSize screenSize = driver.screenSize();
    for (bool compositing : {true, false}) {
        SCOPED_TRACE(compositing ? "with a compositing manager" : "without a compositing manager");
        ASSERT_TRUE(desktop->setCompositor(compositing)) << desktop->problem();
        const xcb_window_t full = driver.createWindow(QRect(200, 150, 500, 400), red,
                                                      {.title = "Full-screen program", .receivesInput = true});
        makeFullScreen(driver, full);
        driver.askWindowManager(full, "_NET_ACTIVE_WINDOW", 2);
        ASSERT_TRUE(waitUntil([&] {
            const auto states = property(driver, full, "_NET_WM_STATE", XCB_ATOM_ATOM);
            return driver.focused() == full
                && std::find(states.begin(), states.end(), driver.atom("_NET_WM_STATE_FULLSCREEN")) != states.end();
        })) << "the program never went full-screen";
        uint32_t shown = 0;
        ASSERT_TRUE(waitUntil([&] {
            shown = driver.screenPixels().at(size_t(60) * screenSize.width() + screenSize.width() / 2);
            return isNearColour(shown, red);
        })) << "the full-screen window does not cover the screen: " << std::hex << shown;

        openBar();
        // A point of the capsule off its buttons: the bar's dark, never the program's red.
        auto barShows = [&] {
            const QPoint at = bar().capsule()->mapToGlobal(QPoint(5, bar().capsule()->height() / 2));
            const auto pixels = driver.settledScreen(
                [&](const std::vector<uint32_t>& shown) {
                    return !isNearColour(shown[size_t(at.y()) * screenSize.width() + at.x()], red);
                },
                3000);
            return !pixels.empty() && !isNearColour(pixels[size_t(at.y()) * screenSize.width() + at.x()], red);
        };
        EXPECT_TRUE(barShows()) << "hidden as it opened";

        // The program takes the focus back, with a click on it.
        driver.click(QPoint(screenSize.width() / 2, 60));
        ASSERT_TRUE(waitUntil([&] { return driver.focused() == full; }));
        EXPECT_TRUE(waitUntil(barShows)) << "the full-screen window came over the bar";
        if (compositing)
            saveScreen(QStringLiteral("desktop-bar-over-full-screen-window"));
        driver.click(middleOnScreen(bar().systemAudioButton()));
        EXPECT_TRUE(waitUntil([&] { return controller().systemAudioEnabled(); })) << "the click missed the bar";
        driver.click(middleOnScreen(bar().systemAudioButton()));
        EXPECT_TRUE(waitUntil([&] { return !controller().systemAudioEnabled(); }));

        // A display recording gives the focus back to the program; its Stop stays in reach.
        if (driver.focused() != full) {
            driver.askWindowManager(full, "_NET_ACTIVE_WINDOW", 2);
            ASSERT_TRUE(waitUntil([&] { return driver.focused() == full; }));
        }
        ASSERT_TRUE(waitUntil(barShows));
        armWithClick(0, SelectionMode::Display);
        driver.click(QPoint(screenSize.width() / 2, 60));
        ASSERT_TRUE(waitUntil([&] { return controller().isRecording() && bar().stopButton()->isVisible(); }))
            << flow->screenRecorder().lastError().value_or(QString()).toStdString();
        EXPECT_TRUE(waitUntil([&] { return driver.focused() == full; }));
        EXPECT_TRUE(waitUntil(barShows)) << "the recording bar went under the full-screen window";
        if (!compositing)
            saveScreen(QStringLiteral("desktop-bar-over-full-screen-window-no-compositor"));
        stopRecording();
        driver.destroy(full);
        handedOff.clear();
    }
    ASSERT_TRUE(desktop->setCompositor(true)) << desktop->problem();
}

// Without the mouse: Ctrl+1, Ctrl+2 or Ctrl+3 arms a mode and Return
// starts its recording (the display or window under the pointer, else the
// frontmost window); a window recording hands that window the keyboard.
TEST_F(DesktopFlowTest, ReturnStartsTheArmedModeFromTheKeyboard)
{
    const struct {
        const char* name;
        uint8_t digit;
        SelectionMode mode;
    } modes[] = {{"display", key1, SelectionMode::Display},
                 {"window", key2, SelectionMode::Window},
                 {"area", key3, SelectionMode::Region}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.name);
        // On the other program's window, without having moved over the overlay.
        driver.moveTo(QPoint(300, 250));
        openBar();
        ASSERT_TRUE(waitUntil([&] { return flow->panel().isActiveWindow(); })) << "the bar takes the keyboard";
        tapWithControl(driver, mode.digit);
        ASSERT_TRUE(waitUntil([&] {
            const auto& views = flow->selection().views();
            return !views.empty() && flow->selection().model().mode == mode.mode && views.front()->isActiveWindow();
        })) << "no overlay with the keyboard";
        driver.tap(xkey::Return);
        ASSERT_TRUE(waitUntil([&] { return controller().isRecording(); }))
            << "Return did not start it " << flow->screenRecorder().lastError().value_or(QString()).toStdString();
        if (mode.mode == SelectionMode::Window) {
            const auto target = controller().currentTarget();
            ASSERT_TRUE(target && std::holds_alternative<CaptureTarget::Window>(target->value));
            EXPECT_EQ(std::get<CaptureTarget::Window>(target->value).windowID, other);
            EXPECT_TRUE(waitUntil([&] { return driver.focused() == other; }))
                << "the recorded window has no keyboard; it went to " << driver.focused();
            driver.receivedKeyPress(other);
            driver.tap(xkey::A);
            EXPECT_TRUE(waitUntil([&] { return driver.receivedKeyPress(other, xkey::A); }))
                << "typed keys do not reach the recorded window";
        }
        stopRecording();
        handedOff.clear();
    }
    // The device mode has no overlay: the bar takes the keyboard for its Record.
    openBar();
    driver.moveTo(QPoint(300, 250));
    tapWithControl(driver, key4);
    ASSERT_TRUE(waitUntil([&] { return bar().row() == CaptureBar::Row::Device; }));
    EXPECT_TRUE(waitUntil([&] {
        QWidget* focus = flow->panel().focusWidget();
        return flow->panel().isActiveWindow() && focus && bar().isAncestorOf(focus) && focus->isVisible();
    })) << "the device row has no keyboard";
    controller().cancel();
}

// Tab from the overlay goes on to the bar's controls, drawn with a ring;
// Space presses the one with the focus, and Return still starts the
// recording from there.
TEST_F(DesktopFlowTest, TabReachesTheBarsControls)
{
    driver.moveTo(QPoint(300, 250));
    openBar();
    ASSERT_TRUE(waitUntil([&] { return flow->panel().isActiveWindow(); }));
    tapWithControl(driver, key1);
    ASSERT_TRUE(waitUntil([&] {
        const auto& views = flow->selection().views();
        return !views.empty() && views.front()->isActiveWindow();
    }));
    driver.tap(keyTab);
    ASSERT_TRUE(waitUntil([&] { return flow->panel().isActiveWindow() && bar().modeButton(0)->hasFocus(); }))
        << "Tab never reached the bar";
    EXPECT_FALSE(flow->selection().views().empty()) << "the display stays armed";
    // Each Tab is given a moment before the next (a retry's interval: the
    // presses go on, round the bar if need be, until the hang limit).
    for (QDeadlineTimer deadline(test::hangLimitMs());
         !bar().systemAudioButton()->hasFocus() && !deadline.hasExpired();) {
        driver.tap(keyTab);
        waitUntil([&] { return bar().systemAudioButton()->hasFocus(); }, 500);
    }
    ASSERT_TRUE(bar().systemAudioButton()->hasFocus());
    test::runEventsFor(100);
    saveImage(flow->panel().grab().toImage(), QStringLiteral("desktop-bar-keyboard-focus"));
    driver.tap(keySpace);
    ASSERT_TRUE(waitUntil([&] { return controller().systemAudioEnabled(); })) << "Space did not press it";
    driver.tap(keySpace);
    ASSERT_TRUE(waitUntil([&] { return !controller().systemAudioEnabled(); }));
    driver.tap(xkey::Return);
    ASSERT_TRUE(waitUntil([&] { return controller().isRecording(); }))
        << flow->screenRecorder().lastError().value_or(QString()).toStdString();
    const auto target = controller().currentTarget();
    EXPECT_TRUE(target && std::holds_alternative<CaptureTarget::FullScreen>(target->value));
    stopRecording();
}

} // namespace
} // namespace ostrel
