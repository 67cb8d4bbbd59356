// The capture bar's rows and warnings following the flow, the system-audio
// symbol's colour, the floating panel's placement, the region panel's typed
// values and titles, and the overlays' look;
// screenshots of each state under build/screenshots/captureflow/.

#include "FlowHarness.h"
#include "ScreenPixels.h"
#include "common/BuildFolder.h"
#include "xdisplay/XTestClient.h"
#include "common/EventLoopWait.h"
#include "capture/CameraRecorder.h"
#include "capture/DeviceRecorder.h"
#include "capture/MicrophoneRecorder.h"
#include "captureflow/BarButton.h"
#include "captureflow/CaptureBar.h"
#include "captureflow/CaptureSelectionController.h"
#include "captureflow/FloatingPanel.h"
#include "captureflow/RegionPanel.h"
#include "captureflow/SelectionView.h"
#include "uikit/AnimationClock.h"
#include "uikit/FButton.h"
#include "uikit/FDropdown.h"
#include "uikit/FHover.h"
#include "platform/desktop/AppSettings.h"
#include "uikit/Theme.h"
#include "uikit/TimedTransition.h"
#include "uikit/Tooltip.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using test::FlowHarness;
using test::centreOf;
using test::lineThickness;

void saveShot(QWidget& widget, const QString& name)
{
    QDir().mkpath(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER)));
    widget.grab().save(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER "/%1.png")).arg(name));
}

void settle()
{
    test::runEventsFor(50);
}

// A capture bar on a fake flow in its floating panel, shown on the test
// display once it has risen into place.
struct ShownBar {
    FlowHarness h;
    CaptureBar* bar = new CaptureBar(*h.flow, {});  // the panel takes it
    FloatingPanel panel{bar};

    bool showOn(test::XTestClient& driver)
    {
        h.flow->begin();
        panel.show(true);
        return test::waitUntil([&] {
            return panel.isVisible() && !panel.isEntering() && driver.isViewable(xcb_window_t(panel.winId()));
        });
    }
};

TEST(CaptureBar, RowFollowsTheFlowAndScreenshotsEachState)
{
    FlowHarness h;
    h.screen.answerAtOnce = false;
    CaptureBar bar(*h.flow, {});
    bar.setAttribute(Qt::WA_DontShowOnScreen);
    bar.show();
    h.flow->begin();
    EXPECT_EQ(bar.row(), CaptureBar::Row::Setup);
    settle();
    saveShot(bar, QStringLiteral("bar-setup"));

    h.flow->toggleMode(CaptureMode::Region);
    EXPECT_EQ(bar.modeButton(2)->look().fill, Theme::accent());
    EXPECT_NE(bar.modeButton(0)->look().tint, QColor(Qt::white)) << "the other modes recede";
    saveShot(bar, QStringLiteral("bar-area-armed"));

    h.flow->toggleMode(CaptureMode::Device);
    EXPECT_EQ(bar.row(), CaptureBar::Row::Device);
    saveShot(bar, QStringLiteral("bar-device-none"));

    h.countdown = 3;
    h.flow->toggleMode(CaptureMode::Region);
    h.selection.pick(CaptureTarget{CaptureTarget::Region{1, QRectF(0, 0, 200, 200)}});
    EXPECT_EQ(bar.row(), CaptureBar::Row::Countdown);
    EXPECT_EQ(bar.countdownLabel()->text(), QStringLiteral("Recording starts in 3s"));
    saveShot(bar, QStringLiteral("bar-countdown"));
    h.clock.advance(3000);
    h.screen.answerStart();
    EXPECT_EQ(bar.row(), CaptureBar::Row::Recording);
    h.clock.advance(65'000);
    EXPECT_EQ(bar.elapsedLabel()->text(), QStringLiteral("1:05"));
    settle();
    saveShot(bar, QStringLiteral("bar-recording"));

    bar.stopButton()->click();
    EXPECT_TRUE(h.flow->isStopping());
    EXPECT_FALSE(bar.stopButton()->isEnabled()) << "Stop and Restart wait while stopping";
    EXPECT_FALSE(bar.restartButton()->isEnabled());
    bar.stopButton()->click();
    EXPECT_EQ(h.screen.stops, 1);
    h.screen.answerStop();
    EXPECT_EQ(h.opened.size(), 1);
}

TEST(CaptureBar, WarningsInOrderAndNoneWhileRecording)
{
    FlowHarness h;
    CaptureBar bar(*h.flow, {});
    bar.setAttribute(Qt::WA_DontShowOnScreen);
    bar.show();
    h.permitted = false;
    h.flow->begin();
    h.flow->debugForceMicWarning = true;
    h.flow->debugForceCameraWarning = true;
    bar.refresh();
    EXPECT_EQ(bar.warningIds(), (QStringList{"screen", "camera", "mic"}));
    settle();
    saveShot(bar, QStringLiteral("bar-warnings"));
    h.permitted = true;
    h.flow->toggleMode(CaptureMode::FullScreen);
    h.selection.pick(CaptureTarget{CaptureTarget::FullScreen{1}});
    ASSERT_TRUE(h.flow->isRecording());
    EXPECT_TRUE(bar.warningIds().isEmpty());

    // What the recording loses meanwhile is said under it, and goes with it.
    h.microphone.endItself(QStringLiteral("The audio device stopped delivering sound."));
    h.screen.notice(QStringLiteral("The recorded window was closed. The recording goes on with what is on screen "
                                   "in its place."));
    EXPECT_EQ(bar.warningIds(), (QStringList{"notice", "notice"}));
    EXPECT_EQ(bar.row(), CaptureBar::Row::Recording);
    settle();
    saveShot(bar, QStringLiteral("bar-recording-notices"));
    h.flow->stop();
    h.flow->begin();
    EXPECT_EQ(bar.warningIds(), (QStringList{"camera", "mic"})) << "the set-up warnings are back, the notices gone";
}

// The camera and microphone buttons name the chosen device as the device
// list comes in and changes.
TEST(CaptureBar, DeviceTooltipsFollowTheDeviceList)
{
    AppSettings::setValue(QStringLiteral("cameraDeviceID"), QStringLiteral("cam1"));
    AppSettings::setValue(QStringLiteral("audioDeviceID"), QStringLiteral("mic1"));
    media::DeviceList cameras;
    media::DeviceList microphones;
    auto backendOf = [](media::DeviceList& list) {
        CompanionRecorder::Backend backend;
        backend.listDevices = [&list] { return list; };
        backend.permission = [](const media::DeviceInfo&) { return PermissionStatus::Authorized; };
        return backend;
    };
    CameraRecorder camera(backendOf(cameras));
    MicrophoneRecorder microphone(backendOf(microphones));
    FlowHarness h;
    CaptureBar::Sources sources;
    sources.camera = &camera;
    sources.microphone = &microphone;
    CaptureBar bar(*h.flow, sources);
    auto tip = [](QWidget* button) { return TooltipAttachment::of(button)->text(); };
    EXPECT_EQ(tip(bar.cameraButton()), QStringLiteral("No camera")) << "not listed yet";

    cameras = {media::DeviceInfo{QStringLiteral("cam1"), QStringLiteral("Desk Camera")}};
    microphones = {media::DeviceInfo{QStringLiteral("mic1"), QStringLiteral("Headset"), media::DeviceKind::Microphone}};
    camera.refreshDevices();
    microphone.refreshDevices();
    EXPECT_EQ(tip(bar.cameraButton()), QStringLiteral("Desk Camera"));
    EXPECT_EQ(tip(bar.microphoneButton()), QStringLiteral("Headset"));

    cameras.front().name = QStringLiteral("Desk Camera (USB 3)");
    camera.refreshDevices();
    EXPECT_EQ(tip(bar.cameraButton()), QStringLiteral("Desk Camera (USB 3)"));
    cameras.clear();
    camera.refreshDevices();
    EXPECT_EQ(tip(bar.cameraButton()), QStringLiteral("No camera"));
    AppSettings::remove(QStringLiteral("audioDeviceID"));
    AppSettings::remove(QStringLiteral("cameraDeviceID"));
}

// Return on the bar starts what is armed: the overlay's pick for a display,
// window or area, the device row's Record for a device; nothing when
// nothing is armed.
TEST(CaptureBar, ReturnStartsWhatIsArmed)
{
    const media::DeviceList cards{
        media::DeviceInfo{QStringLiteral("card1"), QStringLiteral("Capture Card"), media::DeviceKind::External}};
    DeviceRecorder::Backend backend;
    backend.listDevices = [&cards] { return cards; };
    backend.watchDevices = false;
    DeviceRecorder device(backend);
    FlowHarness h;
    CaptureBar::Sources sources;
    sources.device = &device;
    CaptureBar bar(*h.flow, sources);

    QTest::keyClick(bar.modeButton(0), Qt::Key_Return);
    EXPECT_EQ(h.selection.confirms, 0);
    h.flow->toggleMode(CaptureMode::FullScreen);
    QTest::keyClick(bar.settingsButton(), Qt::Key_Return);
    EXPECT_EQ(h.selection.confirms, 1) << "the overlay was not asked for its pick";
    h.flow->toggleMode(CaptureMode::Device);
    ASSERT_EQ(bar.row(), CaptureBar::Row::Device);
    QTest::keyClick(bar.backButton(), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(h.device.starts, 1) << "Record was not pressed";
    ASSERT_TRUE(h.device.lastTarget && std::holds_alternative<CaptureTarget::Device>(h.device.lastTarget->value));
    EXPECT_EQ(std::get<CaptureTarget::Device>(h.device.lastTarget->value).deviceID, QStringLiteral("card1"));
    EXPECT_EQ(h.selection.confirms, 1);
}

// System audio off: its symbol in the secondary colour dimmed to 0.65
// (white at 0.338 over the capsule), hovered or not; on, in the primary
// colour. Read off the bar as drawn, the pointer moved there through XTest.
TEST(CaptureBar, SystemAudioSymbolIsDimmedWhileOffHoveredOrNot)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the test display";
    test::XTestClient driver;
    ASSERT_TRUE(driver.ok());
    ShownBar shown;
    ASSERT_TRUE(shown.showOn(driver));
    FlowHarness& h = shown.h;
    CaptureBar* bar = shown.bar;
    BarButton* button = bar->systemAudioButton();
    // The brightest pixel of the symbol against the capsule beside it, as
    // the share of white laid over that capsule.
    const auto strength = [&] {
        const QImage shot = bar->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QRect rect(button->mapTo(bar, QPoint(0, 0)), button->size());
        const double under = qGreen(shot.pixel(rect.left() + 6, rect.center().y()));
        int brightest = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                brightest = std::max(brightest, qGreen(shot.pixel(x, y)));
        return (brightest - under) / (qAlpha(shot.pixel(rect.left() + 6, rect.center().y())) - under);
    };
    driver.moveTo(QPoint(5, 5));
    ASSERT_TRUE(test::waitUntil([&] { return !button->isHovered(); }));
    ASSERT_FALSE(h.flow->systemAudioEnabled());
    saveShot(*bar, QStringLiteral("bar-system-audio-off"));
    EXPECT_NEAR(strength(), 0.52 * 0.65, 0.03) << "off";
    driver.moveTo(centreOf(button));
    ASSERT_TRUE(test::waitUntil([&] { return button->isHovered(); }));
    saveShot(*bar, QStringLiteral("bar-system-audio-off-hovered"));
    EXPECT_NEAR(strength(), 0.52 * 0.65, 0.03) << "off and hovered";
    driver.click();
    // The bar takes the new state on as the flow announces it.
    ASSERT_TRUE(test::waitUntil([&] { return h.flow->systemAudioEnabled(); }));
    EXPECT_NEAR(strength(), 0.92, 0.03) << "on";
}

// The kit's animations read a clock the test moves by hand.
struct SteppedClock {
    SteppedClock() { AnimationClock::setSourceForTesting([this] { return nowMs; }); }
    ~SteppedClock() { AnimationClock::setSourceForTesting({}); }
    qint64 nowMs = 1'000'000;
};

// The close button fades in over 0.12 s on the ease-out curve as the
// capsule is hovered, and out again when the pointer leaves; it is the
// 9-point semibold × (lines about a point thick, not a hairline) on its
// dark circle inside a ring of the separator colour at half strength.
TEST(CaptureBar, CloseButtonFadesInAndOutAsARingedSymbolOfItsWeight)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the test display";
    test::XTestClient driver;
    ASSERT_TRUE(driver.ok());
    driver.moveTo(QPoint(5, 5));
    ShownBar shown;
    ASSERT_TRUE(shown.showOn(driver));
    CaptureBar* bar = shown.bar;
    BarButton* close = bar->closeButton();
    ASSERT_FALSE(close->isVisible());

    SteppedClock clock;
    const QEasingCurve easeOut = TimedTransition::easeOut();
    driver.moveTo(centreOf(bar->capsule()));
    ASSERT_TRUE(test::waitUntil([&] { return close->isVisible(); })) << "hovering the capsule shows no ×";
    EXPECT_EQ(close->opacity(), 0) << "no fade";
    clock.nowMs += CaptureBar::closeFadeMs / 2;
    EXPECT_TRUE(test::waitUntil([&] { return std::abs(close->opacity() - easeOut.valueForProgress(0.5)) < 0.01; }))
        << "half way through the fade at " << close->opacity();
    clock.nowMs += CaptureBar::closeFadeMs / 2;
    ASSERT_TRUE(test::waitUntil([&] { return close->opacity() == 1; }));

    const QImage shot = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    saveShot(*bar, QStringLiteral("bar-close-button"));
    const QRect circle(close->mapTo(bar, QPoint(0, 0)), close->size());
    const QPoint middle = circle.center();
    EXPECT_NEAR(qGreen(shot.pixel(middle + QPoint(-6, 0))), 35, 1) << "the circle's fill";
    // The ring: 0x282828 at half strength over the 35 fill, the outermost
    // column of the circle at its middle.
    EXPECT_NEAR(qGreen(shot.pixel(circle.left(), middle.y())), 37.5, 1.5) << "no ring inside the edge";
    // The × is drawn in a 9-point box: two diagonals of 12 of its 24 units.
    const QRect box(middle.x() - 5, middle.y() - 5, 11, 11);
    const double primary = 35 + 0.92 * (255 - 35);
    EXPECT_GE(lineThickness(shot, box, 35, primary, 2 * 12 * std::sqrt(2.0) * 9 / 24), 0.9) << "a hairline ×";
    int peak = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            peak = std::max(peak, qGreen(shot.pixel(x, y)));
    EXPECT_GE(peak, primary - 12) << "the × never reaches the primary text colour";

    // The clock moves on a little at each look until the pointer's leave
    // has come: the × then fades from there.
    driver.moveTo(QPoint(5, 5));
    ASSERT_TRUE(test::waitUntil([&] {
        clock.nowMs += 4;
        return close->opacity() < 1 || !close->isVisible();
    })) << "leaving does not fade the × out";
    EXPECT_TRUE(close->isVisible() && close->opacity() > 0) << "gone at once, not faded";
    clock.nowMs += CaptureBar::closeFadeMs;
    EXPECT_TRUE(test::waitUntil([&] { return !close->isVisible(); })) << "the faded × stays";
}

// A warning's box is as wide as its text needs, up to 360 points: a short
// warning is not set in a box of the full width.
TEST(CaptureBar, WarningBoxFitsItsText)
{
    FlowHarness h;
    CaptureBar bar(*h.flow, {});
    bar.setAttribute(Qt::WA_DontShowOnScreen);
    bar.show();
    h.flow->begin();
    h.flow->debugForceMicWarning = true;
    bar.refresh();
    ASSERT_EQ(bar.warningIds(), QStringList{"mic"});
    settle();
    saveShot(bar, QStringLiteral("bar-warning-short"));
    QLabel* text = nullptr;
    for (QLabel* label : bar.findChildren<QLabel*>())
        if (label->isVisible() && label->text().startsWith(QStringLiteral("Microphone access is off")))
            text = label;
    ASSERT_NE(text, nullptr);
    QWidget* box = text->parentWidget();
    const int line = text->fontMetrics().horizontalAdvance(text->text());
    ASSERT_LT(line + 28, 360) << "the warning is not a short one here";
    EXPECT_EQ(text->height(), text->fontMetrics().height()) << "a short warning wraps";
    EXPECT_NEAR(box->width(), line + 28, 2) << "the box does not fit its text";

    // The screen warning, in its own words.
    h.permitted = false;
    h.flow->cancel();
    h.flow->begin();
    bar.refresh();
    ASSERT_EQ(bar.warningIds().front(), QStringLiteral("screen"));
    settle();
    bool found = false;
    for (QLabel* label : bar.findChildren<QLabel*>())
        found = found
            || (label->isVisible()
                && label->text() == QStringLiteral("Ostrel needs Screen Recording permission to capture your screen."));
    EXPECT_TRUE(found);
}

// Closed in one row and opened in another, the bar takes the new row's size
// while still hidden: the panel is mapped at it, never at the last row's
// size (which a window manager may answer late and keep).
TEST(CaptureBar, HiddenBarTakesItsNewRowsSizeBeforeItOpens)
{
    FlowHarness h;
    auto* bar = new CaptureBar(*h.flow, {});
    FloatingPanel panel(bar);
    h.flow->begin();
    panel.show(false);
    ASSERT_TRUE(test::waitUntil([&] { return panel.isVisible() && !panel.isEntering(); }));
    const QSize setup = bar->size();
    ASSERT_EQ(panel.size(), setup);

    h.flow->toggleMode(CaptureMode::Device);
    ASSERT_EQ(bar->row(), CaptureBar::Row::Device);
    ASSERT_TRUE(test::waitUntil([&] { return bar->size() != setup && panel.size() == bar->size(); }));
    panel.hide();
    h.flow->cancel();
    ASSERT_EQ(bar->row(), CaptureBar::Row::Setup);
    // Hidden, the panel still takes the row's size (on a later turn of the
    // event loop); one that only did so when shown would wait here for ever.
    EXPECT_TRUE(test::waitUntil([&] { return bar->size() == setup && panel.size() == setup; }))
        << "the hidden bar kept the device row's size";

    panel.show(false);
    EXPECT_EQ(panel.size(), setup) << "mapped at the device row's size";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_NEAR(2 * panel.x() + panel.width(), 2 * area.x() + area.width(), 2) << "not centred";
    ASSERT_TRUE(test::waitUntil([&] { return !panel.isEntering(); }));
    EXPECT_EQ(panel.size(), setup);
}

// The titles of the region panel's groups sit 8 points above what they
// name, the groups 12 apart; measured on the card as drawn, from the title
// to the top of the field's fill.
TEST(RegionPanel, TitlesSitEightPointsAboveTheirFields)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the test display";
    CaptureSelectionController selection;
    selection.begin(SelectionMode::Region, {}, [](std::optional<CaptureTarget>) {});
    RegionPanel* panel = selection.regionPanel();
    ASSERT_NE(panel, nullptr);
    settle();
    const QImage shot = panel->grab().toImage();
    saveShot(*panel, QStringLiteral("region-panel-titles"));
    const QColor card(0x15, 0x15, 0x15);
    const struct {
        const char* title;
        QWidget* control;
    } groups[] = {{"Size", panel->field(selection::RectField::Width)->parentWidget()},
                  {"Position", panel->field(selection::RectField::X)->parentWidget()},
                  {"Aspect ratio", panel->aspectMenu()}};
    for (const auto& group : groups) {
        SCOPED_TRACE(group.title);
        QLabel* title = nullptr;
        for (QLabel* label : panel->findChildren<QLabel*>())
            if (label->text() == QLatin1String(group.title))
                title = label;
        ASSERT_NE(title, nullptr);
        const int x = group.control->mapTo(panel, QPoint(group.control->width() / 2, 0)).x();
        // Down from the title's box: the first row that is not the card.
        int top = title->mapTo(panel, QPoint(0, title->height())).y();
        const int titleBottom = top;
        while (top < shot.height() && QColor(shot.pixel(x, top)) == card)
            ++top;
        EXPECT_EQ(top - titleBottom, 8) << "between the title and its control";
        EXPECT_EQ(top, group.control->mapTo(panel, QPoint(0, 0)).y()) << "the control's fill begins at its top";
    }
    selection.cleanup();
}

TEST(FloatingPanel, StaysCentredAboveTheBottomUntilDragged)
{
    auto* content = new QWidget;  // the panel takes it
    content->setFixedSize(300, 100);
    FloatingPanel panel(content);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    panel.fitContent();
    // Centres compared at double size: both may be half a pixel off otherwise.
    auto doubledCentre = [](const QRect& r) { return 2 * r.x() + r.width(); };
    EXPECT_NEAR(doubledCentre(panel.geometry()), doubledCentre(area), 1);
    EXPECT_EQ(panel.geometry().bottom(), area.bottom() - 8);

    const QRect wider = panel.frameFor(QSize(600, 100));
    EXPECT_NEAR(doubledCentre(wider), doubledCentre(area), 1);
    EXPECT_EQ(wider.bottom(), area.bottom() - 8);
    // The same size only moves: applied as asked.
    EXPECT_EQ(panel.frameFor(panel.size()), panel.geometry());
}

// The entrance rises 26 points and fades in as one motion on one curve:
// at every step the panel is as opaque as the rise is done.
TEST(FloatingPanel, EntranceFadesAsItRises)
{
    auto* content = new QWidget;  // the panel takes it
    auto* layout = new QVBoxLayout(content);
    layout->addSpacerItem(new QSpacerItem(300, 100, QSizePolicy::Fixed, QSizePolicy::Fixed));
    FloatingPanel panel(content);
    const QRect resting = panel.frameFor(content->sizeHint());
    std::vector<std::pair<int, double>> steps;  // offset, opacity
    panel.show(false);
    ASSERT_TRUE(panel.isEntering());
    ASSERT_TRUE(test::waitUntil([&] {
        steps.emplace_back(panel.y() - resting.y(), panel.windowOpacity());
        return !panel.isEntering();
    }));
    EXPECT_EQ(panel.geometry(), resting);
    EXPECT_EQ(panel.windowOpacity(), 1);
    for (const auto& [offset, opacity] : steps) {
        // The offset is whole points, the opacity follows the exact rise.
        EXPECT_NEAR(opacity, 1 - offset / 26.0, 0.5 / 26 + 0.01) << "at " << offset << " points below its place";
    }
}

TEST(RegionPanel, TypedValues)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const std::vector<Case> cases = {
        {"200", 200.0}, {"  200\t", 200.0}, {"12.5", 12.5}, {"12px", std::nullopt}, {"-5", std::nullopt},
        {"", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e400", std::nullopt},
        {"0x10", std::nullopt}, {"1,5", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(RegionPanel::parsePixels(QString::fromUtf8(c.text)), c.value) << c.text;
}

// What is typed into a field is applied before the area is recorded, however
// the start comes (here as the bar's Return asks for it); Return in the
// field itself only applies the field.
TEST(RegionPanel, StartRecordsTheValueStillBeingTyped)
{
    CaptureSelectionController selection;
    std::optional<CaptureTarget> chosen;
    bool called = false;
    selection.begin(SelectionMode::Region, {}, [&](std::optional<CaptureTarget> target) {
        called = true;
        chosen = target;
    });
    RegionPanel* panel = selection.regionPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(selection.activeView(), nullptr);
    const double scale = selection.model().scale;
    QLineEdit* width = panel->field(selection::RectField::Width);
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("300"));
    QTest::keyClick(width, Qt::Key_Return);
    EXPECT_FALSE(called) << "Return in the field started the recording";
    ASSERT_TRUE(selection.model().rect);
    EXPECT_EQ(selection.model().rect->width() * scale, 300) << "Return did not apply the field";

    QLineEdit* height = panel->field(selection::RectField::Height);
    height->selectAll();
    QTest::keyClicks(height, QStringLiteral("200"));
    selection.confirm();
    ASSERT_TRUE(called);
    ASSERT_TRUE(chosen);
    const auto* region = std::get_if<CaptureTarget::Region>(&chosen->value);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->rect.size() * scale, QSizeF(300, 200)) << "recorded without the height being typed";
    selection.cleanup();
}

// Without an area "Start recording" is unavailable: drawn at 0.4 opacity
// over the card, and the pointer over it changes nothing. The fields'
// glyphs are the 9-point medium symbols in the label colour, their shafts
// sharp at full strength.
TEST(RegionPanel, StartWithoutAnAreaIsFadedAndGlyphsAreDrawnAtTheirWeight)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the test display";
    test::XTestClient driver;
    ASSERT_TRUE(driver.ok());
    CaptureSelectionController selection;
    selection.begin(SelectionMode::Region, {}, [](std::optional<CaptureTarget>) {});
    RegionPanel* panel = selection.regionPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(selection.activeView(), nullptr);
    selection.activeView()->clearSelection();
    ASSERT_FALSE(panel->startButton()->isEnabled());
    FButton* start = panel->startButton();
    const FHover* fade = start->findChild<FHover*>();
    ASSERT_NE(fade, nullptr);
    // The plain look: the pointer away and the hover's fade back over.
    const auto plain = [&] { return !start->hovering() && fade->progress() == 0.0; };
    driver.moveTo(QPoint(5, 5));
    ASSERT_TRUE(test::waitUntil(plain));
    // Left of the title, on the button's face.
    const QPoint face = start->mapTo(panel, QPoint(8, start->height() / 2));
    const QColor card(0x15, 0x15, 0x15);
    const QColor accent = Theme::accent();
    const auto faded = [&](int channel, int cardChannel) { return 0.4 * channel + 0.6 * cardChannel; };
    const auto expectFaded = [&](const QImage& shot, const char* when) {
        const QRgb pixel = shot.pixel(face);
        EXPECT_NEAR(qRed(pixel), faded(accent.red(), card.red()), 3) << when;
        EXPECT_NEAR(qGreen(pixel), faded(accent.green(), card.green()), 3) << when;
        EXPECT_NEAR(qBlue(pixel), faded(accent.blue(), card.blue()), 3) << when;
    };
    saveShot(*panel, QStringLiteral("region-panel-no-area"));
    expectFaded(panel->grab().toImage(), "not hovered");
    driver.moveTo(centreOf(start));
    ASSERT_TRUE(test::waitUntil([&] { return start->hovering(); }));
    ASSERT_TRUE(test::waitUntil([&] { return fade->progress() == 1.0; })) << "the hover fade never ended";
    saveShot(*panel, QStringLiteral("region-panel-no-area-hovered"));
    expectFaded(panel->grab().toImage(), "hovered");

    // The width's glyph: a shaft across with a head at each end, 9 points.
    driver.moveTo(QPoint(5, 5));
    ASSERT_TRUE(test::waitUntil(plain));
    const QImage shot = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QWidget* field = panel->field(selection::RectField::Width)->parentWidget();
    const QRect box(field->mapTo(panel, QPoint(8, (field->height() - 9) / 2)), QSize(9, 9));
    const int fill = qGreen(shot.pixel(field->mapTo(panel, QPoint(3, field->height() / 2))));
    const double label = fill + 0.52 * (255 - fill);
    int peak = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            peak = std::max(peak, qGreen(shot.pixel(x, y)));
    EXPECT_GE(peak, label - 16) << "the glyph's lines are fainter than the label colour";
    EXPECT_LE(peak, label + 3);
    // Its path: 18 of 24 units across, two heads of 2 × 4√2 units each.
    const double path = (18 + 4 * 4 * std::sqrt(2.0)) * 9 / 24;
    const double thickness = lineThickness(shot, box.adjusted(-1, -1, 1, 1), fill, label, path);
    EXPECT_GE(thickness, 0.7) << "a hairline glyph";
    selection.cleanup();
}

// The overlays as the user sees them; the region panel applies typed values
// through the active view and shows what was applied.
TEST(SelectionOverlay, AreaAndWindowOverlaysWithThePanel)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the test display";
    CaptureSelectionController selection;
    std::optional<CaptureTarget> chosen;
    bool called = false;
    selection.begin(SelectionMode::Region, {}, [&](std::optional<CaptureTarget> target) {
        called = true;
        chosen = target;
    });
    ASSERT_FALSE(selection.views().empty());
    SelectionView* view = selection.activeView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->selectionRect());
    RegionPanel* panel = selection.regionPanel();
    ASSERT_NE(panel, nullptr);
    const QSizeF bounds = view->boundsSize();

    panel->field(selection::RectField::Width)->setText(QStringLiteral("100000"));
    panel->commit(selection::RectField::Width);
    EXPECT_EQ(view->selectionRect()->width(), bounds.width());
    EXPECT_EQ(panel->field(selection::RectField::Width)->text(), QString::number(int(bounds.width())));
    panel->field(selection::RectField::Width)->setText(QStringLiteral("12px"));
    panel->commit(selection::RectField::Width);
    EXPECT_EQ(panel->field(selection::RectField::Width)->text(), QString::number(int(bounds.width())));

    panel->field(selection::RectField::Width)->setText(QStringLiteral("640"));
    panel->commit(selection::RectField::Width);
    panel->field(selection::RectField::Height)->setText(QStringLiteral("360"));
    panel->commit(selection::RectField::Height);
    EXPECT_EQ(view->selectionRect()->size(), QSizeF(640, 360));
    settle();
    saveShot(*view, QStringLiteral("overlay-area"));
    saveShot(*panel, QStringLiteral("region-panel"));

    panel->startButton()->click();
    ASSERT_TRUE(called);
    ASSERT_TRUE(chosen);
    const auto* region = std::get_if<CaptureTarget::Region>(&chosen->value);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->rect.size(), QSizeF(640, 360));
    EXPECT_FALSE(selection.views().empty()) << "an area pick leaves the overlay for the recording";
    selection.enterRecordingMode();
    EXPECT_TRUE(selection.views().front()->isRecordingMode());
    selection.cleanup();

    const std::vector<PickableWindow> windows{{77, QRect(200, 150, 640, 400), QStringLiteral("Editor"), 0}};
    selection.begin(SelectionMode::Window, windows, [](std::optional<CaptureTarget>) {});
    SelectionView* windowView = selection.views().front();
    QMouseEvent move(QEvent::MouseMove, QPointF(400, 300), QPointF(400, 300), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(windowView, &move);
    EXPECT_TRUE(selection.model().canConfirm);
    settle();
    saveShot(*windowView, QStringLiteral("overlay-window"));
    selection.cleanup();
}

} // namespace
} // namespace ostrel
