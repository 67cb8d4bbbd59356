// The selection overlay on a desktop like a user's (window manager,
// compositor, tray), with windows of other programs made by the test and
// the pointer moved through XTest in steps as a hand moves: the start button
// of a window partly covered by another one is reached and records that
// window; the window size readout stays legible over a light window; the
// region panel keeps clear of the area, its handles and its label in every
// corner of the screen and goes where its rule places a card of its drawn
// width; a hovered start button is the accent blended toward white; on two
// displays the panel, the highlight and the recording stay on their
// display; Escape during a countdown is ours alone. Screenshots go under
// build/screenshots/captureflow/.

#include "common/BuildFolder.h"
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
#include "captureflow/SelectionGeometry.h"
#include "platform/desktop/AppSettings.h"
#include "storage/RecordingStore.h"
#include "OnTestDesktop.h"
#include "ScreenPixels.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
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

    // Which window has the keyboard, for a failure's message.
    std::string describeKeyboard()
    {
        std::ostringstream text;
        text << std::hex << "overlays";
        for (SelectionView* view : flow->selection().views())
            text << " 0x" << view->winId() << (view->isActiveWindow() ? " (active)" : "");
        text << ", the bar 0x" << panelWindow() << ", X's focus on 0x" << driver.focused();
        return text.str();
    }

    SelectionView* arm(int modeIndex, SelectionMode expected)
    {
        driver.click(centreOf(bar().modeButton(modeIndex)));
        // An overlay has the keyboard: any of them, as each hands Return and
        // Escape to the flow alike. Which one a window manager focuses as it
        // maps one on each display is its own choice (xfwm4 on a busy machine
        // at times picks the last).
        const bool shown = waitUntil([&] {
            const auto& views = flow->selection().views();
            return std::any_of(views.begin(), views.end(), [](SelectionView* view) { return view->isActiveWindow(); })
                && flow->selection().model().mode == expected;
        });
        EXPECT_TRUE(shown) << "no overlay with the keyboard after the click: " << describeKeyboard() << "; mode "
                           << int(flow->selection().model().mode);
        if (!shown)
            return nullptr;
        // Each overlay covers its whole screen where the user sees it, or the
        // pointer aimed at its controls lands off them.
        for (SelectionView* view : flow->selection().views()) {
            const xcb_window_t id = xcb_window_t(view->winId());
            EXPECT_TRUE(waitUntil([&] { return driver.screenGeometry(id) == view->screen()->geometry(); }))
                << "the overlay is at " << driver.screenGeometry(id).x() << "," << driver.screenGeometry(id).y();
        }
        return flow->selection().views().front();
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

    // Puts the pointer at `at` once `view` is there to have it. An overlay
    // on another display may still be on its way when the first one has the
    // keyboard; a press before it arrives lands on the program beneath, which
    // the window manager then gives the keyboard.
    void pointerOnto(SelectionView* view, QPoint at)
    {
        MotionSeen seen;
        view->installEventFilter(&seen);
        const bool arrived = waitUntil([&] {
            // The overlay sees no motion that happened before it was there:
            // the pointer moves again, off the point and back.
            driver.moveTo(at + QPoint(1, 0));
            driver.moveTo(at);
            return waitUntil([&] { return seen.last == at; }, 500);
        });
        view->removeEventFilter(&seen);
        ASSERT_TRUE(arrived) << "the overlay never had the pointer at " << at.x() << "," << at.y();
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

// The area typed into the region panel, as a user types it: the size first
// (the area then fits where it is), then the place.
void typeInto(test::XTestClient& driver, SelectionModel& model, RegionPanel* panel, selection::RectField field,
              int value)
{
    QLineEdit* edit = panel->field(field);
    driver.click(centreOf(edit));
    ASSERT_TRUE(waitUntil([&] { return edit->hasFocus(); }));
    driver.keyDown(xkey::ControlLeft);
    driver.tap(xkey::A);
    driver.keyUp(xkey::ControlLeft);
    for (const QChar digit : QString::number(value))
        driver.tap(uint8_t(digit == QLatin1Char('0') ? 19 : 9 + digit.digitValue()));
    driver.tap(xkey::Return);
    ASSERT_TRUE(waitUntil([&] {
        if (!model.rect)
            return false;
        const QRectF& rect = *model.rect;
        switch (field) {
        case selection::RectField::X: return rect.x() == value;
        case selection::RectField::Y: return rect.y() == value;
        case selection::RectField::Width: return rect.width() == value;
        case selection::RectField::Height: return rect.height() == value;
        }
        return false;
    })) << "the typed " << value << " was not applied";
}

// The region panel, 220 wide as it is drawn, in each place its rule gives
// on a 1920 × 1080 screen (16 points from the area and the screen's edges,
// the bottom 130 points kept for the bar): right of the area, below it
// (centred under it), above it (and its label), left of it, and inside it
// when nothing else fits, above the bar there too. Its place is read off
// the screen as well: the dark card begins where its rectangle does.
TEST_P(OverlayOnDesktopTest, RegionPanelGoesWhereItsRuleSaysAtTheWidthItIsDrawn)
{
    makeWindow(QRect(0, 0, 1920, 1080), 0xf4f4f4, "Light desktop");
    openBar();
    SelectionView* view = arm(2, SelectionMode::Region);
    ASSERT_NE(view, nullptr);
    RegionPanel* panel = flow->selection().regionPanel();
    ASSERT_NE(panel, nullptr);
    const int ph = panel->height();
    const auto beside = [ph](const QRect& area) {
        return std::clamp(qRound(area.y() + area.height() / 2.0 - ph / 2.0), 16, 950 - ph);
    };
    enum class Place { Right, Below, Above, Left, Inside };
    const struct {
        const char* name;
        QRect area;
        Place place;
        int x;
    } cases[] = {
        {"right", {1000, 300, 600, 400}, Place::Right, 1616},
        {"below", {1500, 100, 400, 300}, Place::Below, 1590},
        {"above", {1500, 600, 400, 300}, Place::Above, 1590},
        // Wide and low: no room right or below; above it the panel sits
        // clear of the size label at the area's other end.
        {"above-a-wide-area", {560, 315, 1300, 450}, Place::Above, 1100},
        {"left", {1500, 100, 400, 800}, Place::Left, 1264},
        {"inside", {200, 60, 1600, 980}, Place::Inside, 890},
        // Seen by a user: the panel went inside, its lower controls under
        // the bar, while the right-hand place was free.
        {"right-of-a-large-area", {300, 80, 1300, 960}, Place::Right, 1616},
    };
    const int width = driver.screenSize().width();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        typeInto(driver, flow->selection().model(), panel, selection::RectField::Width, c.area.width());
        typeInto(driver, flow->selection().model(), panel, selection::RectField::Height, c.area.height());
        typeInto(driver, flow->selection().model(), panel, selection::RectField::X, c.area.x());
        typeInto(driver, flow->selection().model(), panel, selection::RectField::Y, c.area.y());
        ASSERT_TRUE(waitUntil([&] {
            const auto& rect = flow->selection().model().rect;
            return rect && rect->toRect() == c.area;
        })) << "the typed area was not applied";
        int y = 0;
        switch (c.place) {
        case Place::Right:
        case Place::Left: y = beside(c.area); break;
        case Place::Below: y = c.area.bottom() + 1 + 16; break;
        case Place::Above: {
            // Lifted over the size label only where the label lies under it.
            const QRectF label = view->labelRect();
            const bool under = label.left() < c.x + 220 && label.right() > c.x;
            y = int(under ? std::min<double>(c.area.top(), label.top()) : c.area.top()) - 16 - ph;
            break;
        }
        case Place::Inside: y = 950 - ph; break;
        }
        const QRect expected(c.x, y, 220, ph);
        const QRect placed(panel->mapToGlobal(QPoint(0, 0)), panel->size());
        EXPECT_EQ(placed, expected) << "placed at " << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                    << placed.height() << ", wanted " << expected.x() << "," << expected.y();
        const QRect capsule(bar().capsule()->mapToGlobal(QPoint(0, 0)), bar().capsule()->size());
        EXPECT_FALSE(placed.intersects(capsule)) << "the panel lies under the bar";
        // The card on the screen: dark just inside its left edge, the
        // light desktop (dimmed) just outside.
        const QPoint inside(expected.left() + 3, expected.top() + 12);
        const QPoint outside(expected.left() - 4, expected.top() + 12);
        const auto pixels = driver.settledScreen([&](const std::vector<uint32_t>& shown) {
            return green(shown[std::size_t(inside.y()) * width + inside.x()]) < 40;
        });
        ASSERT_FALSE(pixels.empty());
        EXPECT_LT(green(pixels[std::size_t(inside.y()) * width + inside.x()]), 40u) << "no card inside its left edge";
        if (c.place != Place::Inside) {
            EXPECT_GT(green(pixels[std::size_t(outside.y()) * width + outside.x()]), 70u)
                << "the card reaches further left than its rectangle";
        }
        saveScreen((std::string(GetParam() ? "overlay-panel-" : "overlay-panel-without-compositor-") + c.name).c_str());
    }
    controller().cancel();
}

// A display's "Start recording" under the pointer: the accent blended 14 %
// toward white, (88, 143, 255).
TEST_P(OverlayOnDesktopTest, HoveredStartButtonIsTheAccentBlendedTowardWhite)
{
    openBar();
    SelectionView* view = arm(0, SelectionMode::Display);
    ASSERT_NE(view, nullptr);
    driver.moveTo(QPoint(300, 300));
    ASSERT_TRUE(waitUntil([&] { return flow->selection().model().canConfirm; }));
    const QRectF button = view->hoverLayoutOf(view->items().front()).start;
    // Left of the title, inside the capsule's round end.
    const QPoint fill = view->mapToGlobal(QPointF(button.left() + 10, button.center().y()).toPoint());
    const int width = driver.screenSize().width();
    const auto at = [&](const std::vector<uint32_t>& pixels) { return pixels[std::size_t(fill.y()) * width + fill.x()]; };
    const std::vector<uint32_t> plain = driver.settledScreen(
        [&](const std::vector<uint32_t>& shown) { return blue(at(shown)) == 255; });
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(at(plain) & 0xffffff, 0x3d7dffu) << std::hex << at(plain);
    driver.moveTo(view->mapToGlobal(button.center()).toPoint());
    const std::vector<uint32_t> hovered = driver.settledScreen(
        [&](const std::vector<uint32_t>& shown) { return blue(at(shown)) == 255 && red(at(shown)) != 61; });
    ASSERT_FALSE(hovered.empty());
    saveScreen(GetParam() ? "overlay-display-start-hovered" : "overlay-display-start-hovered-without-compositor");
    EXPECT_EQ(at(hovered) & 0xffffff, 0x588fffu) << "hovered: " << std::hex << at(hovered);
    controller().cancel();
}

// The whole X screen (saveScreen shows the main display only).
void saveBothDisplays(const std::vector<uint32_t>& pixels, QSize size, const char* name)
{
    QImage image(reinterpret_cast<const uchar*>(pixels.data()), size.width(), size.height(), QImage::Format_RGB32);
    QDir().mkpath(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER)));
    image.save(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER "/%1.png")).arg(QLatin1String(name)));
}

// The screen split into two monitors side by side, as RandR shows two
// displays; one again when it ends.
class TwoMonitors {
public:
    TwoMonitors()
    {
        ok_ = QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QStringLiteral("OSTREL-A"),
                                                           QStringLiteral("960/254x1080/286+0+0"), QStringLiteral("screen")}) == 0
            && QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QStringLiteral("OSTREL-B"),
                                                            QStringLiteral("960/254x1080/286+960+0"), QStringLiteral("none")}) == 0
            && waitUntil([] { return QGuiApplication::screens().size() == 2; });
    }
    ~TwoMonitors()
    {
        for (const char* name : {"OSTREL-B", "OSTREL-A"})
            QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QString::fromLatin1(name)});
        waitUntil([] { return QGuiApplication::screens().size() == 1; });
    }
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// Two displays, each filled by a window of its own colour. An area drawn on
// the second one has the region panel beside it there; in display mode only
// the display under the pointer is highlighted, with one start button; and
// each display records only itself.
TEST_P(OverlayOnDesktopTest, OnTwoDisplaysThePanelHighlightAndRecordingStayOnTheirDisplay)
{
    if (QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--version")}) != 0)
        GTEST_SKIP() << "xrandr is not installed";
    constexpr uint32_t colourA = 0xc03030;
    constexpr uint32_t colourB = 0x3050c0;
    const xcb_window_t a = makeWindow(QRect(0, 0, 960, 1080), colourA, "Left");
    const xcb_window_t b = makeWindow(QRect(960, 0, 960, 1080), colourB, "Right");
    ASSERT_TRUE(waitUntil([&] { return driver.isViewable(a) && driver.isViewable(b); }));
    TwoMonitors monitors;
    ASSERT_TRUE(monitors.ok()) << "the screen did not split in two";
    const QRect displayA(0, 0, 960, 1080);
    const QRect displayB(960, 0, 960, 1080);
    const auto viewOn = [&](const QRect& display) -> SelectionView* {
        for (SelectionView* view : flow->selection().views())
            if (view->geometry() == display)
                return view;
        return nullptr;
    };

    openBar();
    ASSERT_NE(arm(2, SelectionMode::Region), nullptr);
    ASSERT_EQ(flow->selection().views().size(), 2u);
    SelectionView* second = viewOn(displayB);
    ASSERT_NE(second, nullptr);
    const QRect area(1200, 300, 400, 300);
    pointerOnto(second, area.topLeft());
    driver.drag(area.topLeft(), area.topLeft() + QPoint(area.width(), area.height()));
    ASSERT_TRUE(waitUntil([&] {
        return flow->selection().activeView() == second && second->selectionRect()
            && second->selectionRect()->toRect() == area.translated(-displayB.topLeft());
    })) << "the drag made no area on the second display";
    RegionPanel* panel = flow->selection().regionPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(waitUntil([&] { return panel->isVisible() && panel->window() == second; }))
        << "the panel stayed on the first display";
    const QRect placed(panel->mapToGlobal(QPoint(0, 0)), panel->size());
    EXPECT_TRUE(displayB.contains(placed));
    EXPECT_EQ(placed.left(), area.right() + 1 + 16) << "the panel is not right of the area";
    const int width = driver.screenSize().width();
    const QPoint card(placed.left() + 3, placed.top() + 12);
    const auto shown = driver.settledScreen([&](const std::vector<uint32_t>& pixels) {
        return green(pixels[std::size_t(card.y()) * width + card.x()]) < 40;
    });
    ASSERT_FALSE(shown.empty());
    saveBothDisplays(shown, driver.screenSize(),
                     GetParam() ? "overlay-two-displays-panel" : "overlay-two-displays-panel-without-compositor");
    EXPECT_LT(green(shown[std::size_t(card.y()) * width + card.x()]), 40u) << "no card on the second display";
    // Escape leaves the area to be offered again: it comes back on the
    // second display, the panel with it.
    // Typed again while an overlay has the keyboard: on a loaded machine the
    // first may reach the display before the overlay has it back from the
    // region panel.
    ASSERT_TRUE(waitUntil([&] {
        const auto& views = flow->selection().views();
        if (std::any_of(views.begin(), views.end(), [](SelectionView* view) { return view->isActiveWindow(); })) {
            driver.tap(xkey::Escape);
            waitUntil([&] { return flow->selection().views().empty(); }, 2000);
        }
        return flow->selection().views().empty();
    })) << "Escape never closed the overlays";
    if (!flow->panel().isVisible())
        openBar();
    ASSERT_NE(arm(2, SelectionMode::Region), nullptr);
    second = viewOn(displayB);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->selectionRect()) << "the area was not offered again on the second display";
    panel = flow->selection().regionPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->window(), second) << "the panel is not with the area offered again";
    EXPECT_EQ(QRect(panel->mapToGlobal(QPoint(0, 0)), panel->size()), placed);
    controller().cancel();
    ASSERT_TRUE(waitUntil([&] { return flow->selection().views().empty(); }));

    openBar();
    ASSERT_NE(arm(0, SelectionMode::Display), nullptr);
    SelectionView* first = viewOn(displayA);
    second = viewOn(displayB);
    ASSERT_TRUE(first && second);
    const auto buttonOf = [](SelectionView* view) {
        const QRectF start = view->hoverLayoutOf(view->items().front()).start;
        return view->mapToGlobal(QPointF(start.left() + 10, start.center().y()).toPoint());
    };
    const QPoint buttonA = buttonOf(first);
    const QPoint buttonB = buttonOf(second);
    const auto at = [&](const std::vector<uint32_t>& pixels, QPoint point) {
        return pixels[std::size_t(point.y()) * width + point.x()] & 0xffffff;
    };
    pointerOnto(first, QPoint(300, 300));
    ASSERT_FALSE(driver.settledScreen([&](const auto& pixels) { return at(pixels, buttonA) == 0x3d7dff; }).empty());
    pointerOnto(second, QPoint(1500, 300));
    const auto both = driver.settledScreen([&](const auto& pixels) { return at(pixels, buttonB) == 0x3d7dff; });
    ASSERT_FALSE(both.empty());
    saveBothDisplays(both, driver.screenSize(),
                     GetParam() ? "overlay-two-displays-highlight" : "overlay-two-displays-highlight-without-compositor");
    EXPECT_EQ(at(both, buttonB), 0x3d7dffu) << "the display under the pointer shows no start button";
    EXPECT_FALSE(isNear(at(both, buttonA), 0x3d7dff))
        << "the display the pointer left keeps its start button: " << std::hex << at(both, buttonA);
    controller().cancel();
    ASSERT_TRUE(waitUntil([&] { return flow->selection().views().empty(); }));

    const struct {
        const char* name;
        QRect rect;
        QPoint click;
        uint32_t colour;
    } displays[] = {{"first display", displayA, {480, 400}, colourA}, {"second display", displayB, {1440, 400}, colourB}};
    for (const auto& display : displays) {
        SCOPED_TRACE(display.name);
        openBar();
        ASSERT_NE(arm(0, SelectionMode::Display), nullptr);
        SelectionView* overlay = viewOn(display.rect);
        ASSERT_NE(overlay, nullptr);
        pointerOnto(overlay, display.click);
        driver.click();
        const Recorded recorded = recordBriefly();
        EXPECT_EQ(recorded.size, QSize(960, 1080)) << "the movie is not one display's size";
        EXPECT_TRUE(isNear(recorded.middle, display.colour)) << "recorded " << std::hex << recorded.middle;
    }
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
