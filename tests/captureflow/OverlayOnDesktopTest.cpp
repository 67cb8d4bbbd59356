// The selection overlay on a desktop like a user's (window manager,
// compositor, tray), with windows of other programs made by the test and
// the pointer moved through XTest in steps as a hand moves: the start button
// of a window partly covered by another one is reached and records that
// window; the window size readout stays legible over a light window; the
// region panel keeps clear of the area, its handles and its label in every
// corner of the screen; Escape during a countdown is ours alone. Screenshots
// go under build/screenshots/captureflow/.

#include "xdisplay/DesktopPrograms.h"
#include "xdisplay/XTestClient.h"
#include "capture/MovieProbe.h"
#include "common/EventLoopWait.h"
#include "capture/ScreenRecorder.h"
#include "captureflow/BarButton.h"
#include "captureflow/CaptureBar.h"
#include "captureflow/CaptureFlowController.h"
#include "captureflow/CaptureSelectionController.h"
#include "captureflow/FloatingPanel.h"
#include "captureflow/LiveCaptureFlow.h"
#include "captureflow/RegionPanel.h"
#include "captureflow/SelectionModel.h"
#include "captureflow/SelectionView.h"
#include "platform/desktop/AppSettings.h"
#include "storage/RecordingStore.h"
#include "OnTestDesktop.h"
#include "ScreenPixels.h"

#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {
namespace {

using test::XTestClient;
using test::waitUntil;
using test::centreOf;
using test::isNear;
using test::saveScreen;
using test::red;
using test::green;
using test::blue;
namespace xkey = test::xkey;


// The last pointer position a widget was told of, in global coordinates.
class MotionSeen : public QObject {
public:
    std::optional<QPoint> last;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove)
            last = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        return false;
    }
};

// With and without a compositing manager (the parameter): without one the
// overlay paints a picture of the screen under its dimming.
class OverlayOnDesktopTest : public test::OnTestDesktop<::testing::TestWithParam<bool>> {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the test display";
        ASSERT_TRUE(driver.ok());
        ASSERT_TRUE(desktop && desktop->ok()) << (desktop ? desktop->problem() : std::string());
        ASSERT_TRUE(desktop->setCompositor(GetParam())) << desktop->problem();
        AppSettings::setValue(QStringLiteral("recordingCountdown"), 0);
        flow = std::make_unique<LiveCaptureFlow>(nullptr);
        flow->controller().openEditor = [this](const QString& path) { handedOff.push_back(path); };
    }

    void TearDown() override
    {
        flow.reset();
        AppSettings::setValue(QStringLiteral("recordingCountdown"), 0);
        for (xcb_window_t window : windows)
            driver.destroy(window);
        const QDir unsaved(RecordingStore::unsavedDirectory());
        for (const QString& name : unsaved.entryList(QDir::Files))
            QFile::remove(unsaved.filePath(name));
    }

    xcb_window_t makeWindow(QRect rect, uint32_t colour, const char* title)
    {
        const xcb_window_t window = driver.createWindow(rect, colour, {.title = title, .receivesInput = true});
        windows.push_back(window);
        return window;
    }

    CaptureFlowController& controller() { return flow->controller(); }
    CaptureBar& bar() { return flow->bar(); }
    xcb_window_t panelWindow() { return xcb_window_t(flow->panel().winId()); }

    void openBar()
    {
        controller().begin();
        ASSERT_TRUE(waitUntil([&] {
            return flow->panel().isVisible() && !flow->panel().isEntering() && bar().modeButton(0)->isVisible()
                && driver.isViewable(panelWindow());
        }));
    }

    SelectionView* arm(int modeIndex, SelectionMode expected)
    {
        driver.click(centreOf(bar().modeButton(modeIndex)));
        const bool shown = waitUntil([&] {
            const auto& views = flow->selection().views();
            return !views.empty() && views.front()->isActiveWindow() && flow->selection().model().mode == expected;
        });
        EXPECT_TRUE(shown) << "no overlay after the click";
        return shown ? flow->selection().views().front() : nullptr;
    }

    // Moves the pointer from where it is to `to` in steps, each one seen by
    // the overlay before the next, as a hand moves; `each` is asked after
    // every step.
    void moveInSteps(SelectionView* view, QPoint from, QPoint to, const std::function<void(QPoint)>& each = {})
    {
        MotionSeen seen;
        view->installEventFilter(&seen);
        constexpr int steps = 16;
        for (int i = 1; i <= steps; ++i) {
            const QPoint at = from + (to - from) * i / steps;
            driver.moveTo(at);
            ASSERT_TRUE(waitUntil([&] { return seen.last == at; })) << "the overlay never saw the pointer at "
                                                                   << at.x() << "," << at.y();
            if (each)
                each(at);
        }
        view->removeEventFilter(&seen);
    }

    const SelectionView::Item* itemOf(SelectionView* view, xcb_window_t window)
    {
        for (const SelectionView::Item& item : view->items())
            if (item.id == window)
                return &item;
        return nullptr;
    }

    // A short recording that is stopped with the stop key; the movie's
    // colour in its middle and its size.
    struct Recorded {
        uint32_t middle = 0;
        QSize size;
    };
    Recorded recordBriefly()
    {
        Recorded recorded;
        EXPECT_TRUE(waitUntil([&] { return controller().isRecording() && bar().stopButton()->isVisible(); }))
            << flow->screenRecorder().lastError().value_or(QString()).toStdString();
        const std::size_t before = handedOff.size();
        driver.pressStopKey();
        EXPECT_TRUE(waitUntil([&] { return handedOff.size() > before && !controller().isStopping(); }));
        if (handedOff.size() <= before)
            return recorded;
        test::MovieProbe probe;
        waitUntil([&] {
            probe = test::MovieProbe::read(handedOff.back(), {}, {});
            if (!probe.opened || probe.frames.empty())
                return false;
            probe = test::MovieProbe::read(handedOff.back(), {{probe.width / 2, probe.height / 2}}, {-1});
            return !probe.samples.empty();
        });
        if (!probe.samples.empty())
            recorded = {probe.samples[0][0], QSize(probe.width, probe.height)};
        return recorded;
    }

    XTestClient driver;
    std::vector<xcb_window_t> windows;
    std::unique_ptr<LiveCaptureFlow> flow;
    std::vector<QString> handedOff;
};

// Window A lies partly under window B, its middle hidden. The pointer comes
// onto A's visible part and travels to the start button A shows: the
// highlight stays on A all the way and the click records A, not B. A click
// on B's body still records B.
TEST_P(OverlayOnDesktopTest, CoveredWindowsButtonIsReachedAndRecordsThatWindow)
{
    constexpr uint32_t colourA = 0xe0e0e0;
    constexpr uint32_t colourB = 0x2040a0;
    const xcb_window_t a = makeWindow(QRect(100, 100, 700, 500), colourA, "Terminal A");
    const xcb_window_t b = makeWindow(QRect(400, 300, 760, 520), colourB, "Terminal B");
    ASSERT_TRUE(waitUntil([&] { return driver.isViewable(a) && driver.isViewable(b); }));

    openBar();
    SelectionView* view = arm(1, SelectionMode::Window);
    ASSERT_NE(view, nullptr);
    const SelectionView::Item* itemA = itemOf(view, a);
    const SelectionView::Item* itemB = itemOf(view, b);
    ASSERT_TRUE(itemA && itemB) << "both windows are pickable";
    ASSERT_TRUE(itemB->rect.contains(itemA->rect.center())) << "A's middle lies under B";

    const QPoint start(130, 450);  // on A, left of B
    driver.moveTo(start);
    ASSERT_TRUE(waitUntil([&] { return view->hoveredWindow() == a; }));
    const QRectF button = view->hoverLayoutOf(*itemA).start;
    const QPoint target = view->mapToGlobal(button.center()).toPoint();
    moveInSteps(view, start, target, [&](QPoint at) {
        EXPECT_EQ(view->hoveredWindow(), a) << "the highlight left A at " << at.x() << "," << at.y();
    });
    // What the user sees under the pointer before the click: A's button.
    const int width = driver.screenSize().width();
    driver.settledScreen([&](const std::vector<uint32_t>& pixels) {
        const uint32_t shown = pixels[std::size_t(target.y() + 14) * width + target.x()];  // below the title
        return (shown & 0xff) > ((shown >> 16) & 0xff) + 60;
    });
    saveScreen(GetParam() ? "overlay-covered-window-button-reached"
                          : "overlay-covered-window-button-reached-without-compositor");
    driver.click();
    const Recorded first = recordBriefly();
    EXPECT_TRUE(isNear(first.middle, colourA)) << "recorded " << std::hex << first.middle;
    EXPECT_LT(first.size.width(), 740) << "the movie has B's width";

    openBar();
    view = arm(1, SelectionMode::Window);
    ASSERT_NE(view, nullptr);
    driver.moveTo(QPoint(1100, 760));  // B's body, away from its button
    ASSERT_TRUE(waitUntil([&] { return view->hoveredWindow() == b; }));
    driver.click();
    const Recorded second = recordBriefly();
    EXPECT_TRUE(isNear(second.middle, colourB)) << "recorded " << std::hex << second.middle;
    EXPECT_GE(second.size.width(), 740);
}

// The window size readout in white over a light window sits on its dark,
// blurred shadow: in the readout's box some pixels come out darker than
// the window's tint.
TEST_P(OverlayOnDesktopTest, WindowSizeReadoutHasItsShadowOverALightWindow)
{
    const xcb_window_t white = makeWindow(QRect(700, 200, 546, 341), 0xffffff, "Light window");
    ASSERT_TRUE(waitUntil([&] { return driver.isViewable(white); }));
    openBar();
    SelectionView* view = arm(1, SelectionMode::Window);
    ASSERT_NE(view, nullptr);
    const SelectionView::Item* item = itemOf(view, white);
    ASSERT_NE(item, nullptr);
    driver.moveTo(QPoint(720, 520));
    ASSERT_TRUE(waitUntil([&] { return view->hoveredWindow() == white; }));
    const QRect box = view->hoverLayoutOf(*item).size.toAlignedRect().translated(view->mapToGlobal(QPoint(0, 0)));
    // The plain tint over the window, away from the readout and the frame.
    const QPoint plain(720, 500);
    const int width = driver.screenSize().width();
    auto at = [width](const std::vector<uint32_t>& pixels, QPoint point) {
        return pixels[std::size_t(point.y()) * width + point.x()];
    };
    auto darkest = [&](const std::vector<uint32_t>& pixels) {
        uint32_t found = 0xff;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                found = std::min(found, green(at(pixels, QPoint(x, y))));
        return found;
    };
    const auto pixels = driver.settledScreen([&](const std::vector<uint32_t>& shown) {
        return green(at(shown, plain)) < 250 && darkest(shown) + 30 <= green(at(shown, plain));
    });
    ASSERT_FALSE(pixels.empty());
    saveScreen(GetParam() ? "overlay-window-readout-over-light-window"
                          : "overlay-window-readout-over-light-window-without-compositor");
    const uint32_t tint = at(pixels, plain);
    EXPECT_LT(green(tint), 250u) << "the window is not tinted: " << std::hex << tint;
    EXPECT_LE(darkest(pixels) + 30, green(tint))
        << "no shadow under the readout: darkest green " << darkest(pixels) << " beside the tint's " << green(tint);
    controller().cancel();
}

// An area dragged into each corner of the screen: the region panel lies
// beside it, clear of the area, its handles and its size label.
TEST_P(OverlayOnDesktopTest, RegionPanelKeepsClearOfTheAreaAndItsLabelInEveryCorner)
{
    makeWindow(QRect(0, 0, 1920, 1080), 0xf4f4f4, "Light desktop");
    openBar();
    SelectionView* view = arm(2, SelectionMode::Region);
    ASSERT_NE(view, nullptr);
    RegionPanel* panel = flow->selection().regionPanel();
    ASSERT_NE(panel, nullptr);
    const QSize screen = driver.screenSize();
    const QSize size(300, 200);
    const struct {
        const char* name;
        QPoint topLeft;
    } corners[] = {
        {"top-left", {40, 40}},
        {"top-right", {screen.width() - 40 - size.width(), 40}},
        {"bottom-left", {40, screen.height() - 40 - size.height()}},
        {"bottom-right", {screen.width() - 40 - size.width(), screen.height() - 40 - size.height()}},
    };
    for (const auto& corner : corners) {
        SCOPED_TRACE(corner.name);
        const QRect wanted(corner.topLeft, size);
        driver.drag(wanted.topLeft(), wanted.topLeft() + QPoint(size.width(), size.height()));
        ASSERT_TRUE(waitUntil([&] {
            const auto& rect = flow->selection().model().rect;
            return rect && rect->toRect() == wanted;
        })) << "the drag made no area of the size wanted";
        const QRectF area = *view->selectionRect();
        const QRectF handles = area.adjusted(-5, -5, 5, 5);
        const QRectF label = view->labelRect();
        const QRectF placed = panel->geometry();
        ASSERT_TRUE(panel->isVisible());
        EXPECT_FALSE(placed.intersects(handles)) << "the panel covers the area or its handles";
        EXPECT_FALSE(placed.intersects(label))
            << "the panel " << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height()
            << " covers the label at " << label.x() << "," << label.y();
        EXPECT_TRUE(QRectF(view->rect()).contains(placed)) << "the panel left the screen";
        if (std::string(corner.name) == "bottom-right")
            saveScreen(GetParam() ? "overlay-area-bottom-right-over-light-window"
                                  : "overlay-area-bottom-right-over-light-window-without-compositor");
    }
    controller().cancel();
}

// Escape ends a countdown while another program has the keyboard: that
// program never gets the key. The bar then has the keyboard again, so a
// second Escape closes it, as its close button's "Cancel  Esc" says.
TEST_P(OverlayOnDesktopTest, EscapeEndingACountdownReachesNoOtherProgramAndASecondClosesTheBar)
{
    const xcb_window_t terminal = makeWindow(QRect(200, 150, 600, 400), 0x202020, "Terminal");
    ASSERT_TRUE(waitUntil([&] { return driver.isViewable(terminal); }));
    AppSettings::setValue(QStringLiteral("recordingCountdown"), 10);
    openBar();
    SelectionView* view = arm(1, SelectionMode::Window);
    ASSERT_NE(view, nullptr);
    driver.moveTo(QPoint(230, 500));
    ASSERT_TRUE(waitUntil([&] { return view->hoveredWindow() == terminal; }));
    driver.click();
    ASSERT_TRUE(waitUntil([&] { return controller().countdownRemaining().has_value(); }));
    // The picked window is raised and takes the keyboard, as a user's
    // program does when they go back to it.
    driver.focus(terminal);
    ASSERT_TRUE(waitUntil([&] { return driver.focused() == terminal; }));
    driver.receivedKeyPress(terminal);  // what came before does not count
    driver.tap(xkey::Escape);
    ASSERT_TRUE(waitUntil([&] { return !controller().countdownRemaining(); })) << "Escape did not end the countdown";
    EXPECT_EQ(bar().row(), CaptureBar::Row::Setup);
    EXPECT_FALSE(controller().isRecording() || controller().isStarting());
    EXPECT_FALSE(driver.receivedKeyPress(terminal, xkey::Escape)) << "the other program got the Escape too";

    ASSERT_TRUE(waitUntil([&] { return driver.focused() == panelWindow(); })) << "the bar did not take the keyboard";
    ASSERT_TRUE(flow->panel().isVisible());
    driver.tap(xkey::Escape);
    ASSERT_TRUE(waitUntil([&] { return !flow->panel().isVisible(); })) << "the second Escape did not close the bar";
    EXPECT_FALSE(driver.receivedKeyPress(terminal, xkey::Escape));
}

INSTANTIATE_TEST_SUITE_P(Desktop, OverlayOnDesktopTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Compositing" : "NotCompositing"; });

} // namespace
} // namespace ostrel
