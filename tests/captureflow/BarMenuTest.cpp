// The capture bar's menus on the test display, clicked through XTest as a
// person would: every click on a button with a menu opens it, each menu's
// rows measured from its rendering (width, row height, glyph indent, check
// mark at the right edge, the selected device on the accent colour, hover,
// half-opacity disabled rows, long names cut, the check mark's weight), the
// rows that close the menu and those that keep it open, the keyboard, and
// the settings menu with its labels whole. Screenshots of each menu under
// build/screenshots/captureflow/.

#include "FlowHarness.h"
#include "ScreenPixels.h"
#include "common/BuildFolder.h"
#include "xdisplay/ClickUntil.h"
#include "xdisplay/XTestClient.h"
#include "common/EventLoopWait.h"
#include "capture/CameraRecorder.h"
#include "capture/DeviceRecorder.h"
#include "capture/MicrophoneRecorder.h"
#include "captureflow/BarButton.h"
#include "captureflow/CaptureBar.h"
#include "captureflow/CaptureFlowController.h"
#include "captureflow/DeviceMenu.h"
#include "captureflow/FloatingPanel.h"
#include "captureflow/LiveCaptureFlow.h"
#include "platform/desktop/AppSettings.h"
#include "uikit/FSegmented.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace ostrel {
namespace {

using test::waitUntil;
namespace xkey = test::xkey;

BarButton* barButton(const CaptureBar& bar, const QString& symbolPrefix)
{
    for (BarButton* button : bar.findChildren<BarButton*>())
        if (button->isVisible() && button->symbol().startsWith(symbolPrefix))
            return button;
    return nullptr;
}

void saveMenu(DeviceMenu& menu, const QString& name)
{
    QDir().mkpath(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER)));
    menu.grab().save(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER "/%1.png")).arg(name));
}

bool isNear(QRgb actual, QColor expected, int tolerance = 6)
{
    return std::abs(qRed(actual) - expected.red()) <= tolerance && std::abs(qGreen(actual) - expected.green()) <= tolerance
        && std::abs(qBlue(actual) - expected.blue()) <= tolerance;
}

int brightness(QRgb pixel)
{
    return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
}

// The columns of a row, in the menu's coordinates, that hold ink: anything
// unlike the row's own fill (read at its left edge).
std::vector<int> inkColumns(const QImage& shot, const QRect& row)
{
    const QRgb fill = shot.pixel(row.left() + 3, row.center().y());
    std::vector<int> columns;
    for (int x = row.left() + 3; x <= row.right() - 3; ++x) {
        for (int y = row.top() + 4; y <= row.bottom() - 4; ++y) {
            const QRgb pixel = shot.pixel(x, y);
            if (std::abs(qRed(pixel) - qRed(fill)) + std::abs(qGreen(pixel) - qGreen(fill))
                    + std::abs(qBlue(pixel) - qBlue(fill)) > 60) {
                columns.push_back(x);
                break;
            }
        }
    }
    return columns;
}

bool inkIn(const std::vector<int>& columns, int from, int to)
{
    return std::any_of(columns.begin(), columns.end(), [&](int x) { return x >= from && x <= to; });
}

// Every row as drawn: 32 high across the 216 points inside the padding, the
// accent fill only for a selected highlighted row (32 rows of it), the check
// mark in its 12-point frame at the right edge only when selected, and the
// text after the glyph's 18-point frame and 9 points of spacing, or at the
// row's padding without a glyph.
void expectRowsAsDesigned(DeviceMenu& menu, const std::string& name)
{
    const QImage shot = menu.grab().toImage();
    EXPECT_EQ(shot.width(), DeviceMenu::menuWidth) << name;
    EXPECT_EQ(qAlpha(shot.pixel(1, shot.height() / 2)), 255) << name << ": the menu's left edge is not drawn";
    EXPECT_EQ(qAlpha(shot.pixel(shot.width() - 2, shot.height() / 2)), 255) << name << ": nor its right edge";
    for (int i = 0; i < menu.rowCount(); ++i) {
        const DeviceMenu::Row& row = menu.row(i);
        SCOPED_TRACE(name + ", row \"" + row.label.toStdString() + "\"");
        const QRect rect = menu.rowRect(i);
        EXPECT_EQ(rect.height(), 32);
        EXPECT_EQ(rect.left(), 12);
        EXPECT_EQ(rect.width(), 216);
        const bool accent = row.selected && row.highlight;
        EXPECT_EQ(isNear(shot.pixel(rect.left() + 3, rect.center().y()), Theme::accent()), accent);
        if (accent) {
            int filled = 0;
            for (int y = rect.top() - 2; y <= rect.bottom() + 2; ++y)
                filled += isNear(shot.pixel(rect.left() + 12, y), Theme::accent(), 10) ? 1 : 0;
            EXPECT_NEAR(filled, 32, 1) << "the accent fill is not the row's height";
        }
        const std::vector<int> ink = inkColumns(shot, rect);
        const int checkLeft = rect.right() + 1 - 10 - 12;
        EXPECT_EQ(inkIn(ink, checkLeft, checkLeft + 11), row.selected) << "check mark";
        EXPECT_FALSE(inkIn(ink, checkLeft + 12, rect.right())) << "ink right of the check mark's frame";
        // Between the text and the check mark's frame: the spacing on both
        // sides of the spacer, at least 4 points of it.
        EXPECT_FALSE(inkIn(ink, checkLeft - 9, checkLeft - 1)) << "the text runs into the check mark";
        if (row.glyph.isEmpty()) {
            ASSERT_FALSE(ink.empty());
            EXPECT_GE(ink.front(), rect.left() + 10);
            EXPECT_LE(ink.front(), rect.left() + 13) << "the text does not start at the padding";
        } else {
            EXPECT_TRUE(inkIn(ink, rect.left() + 10, rect.left() + 27)) << "no glyph";
            EXPECT_FALSE(inkIn(ink, rect.left() + 29, rect.left() + 36)) << "the text is not after the glyph's frame";
            EXPECT_TRUE(inkIn(ink, rect.left() + 37, rect.left() + 40)) << "the text does not start after the glyph";
        }
    }
}

// A capture bar on fake recorders in its floating panel on the test
// display: two cameras (the one in use with a name too long for a row), no
// microphone, two capture cards.
// Neither a button of the bar nor a row of its open menu (when given) is
// hovered: the pointer's leave has reached them.
bool nothingHovered(CaptureBar& bar, const DeviceMenu* menu)
{
    const QList<BarButton*> buttons = bar.findChildren<BarButton*>();
    return std::none_of(buttons.begin(), buttons.end(), [](const BarButton* b) { return b->isHovered(); })
           && (!menu || menu->currentRow() < 0);
}

struct MenuBench {
    // Before the recorders, which read the choices as they are made.
    struct Choices {
        Choices()
        {
            AppSettings::setValue(QStringLiteral("cameraDeviceID"), QStringLiteral("cam2"));
            AppSettings::remove(QStringLiteral("audioDeviceID"));
            AppSettings::setValue(QStringLiteral("cameraPreview"), true);
            AppSettings::setValue(QStringLiteral("autoZoomDefault"), true);
        }
        ~Choices()
        {
            for (const char* key : {"cameraDeviceID", "audioDeviceID", "cameraPreview", "autoZoomDefault"})
                AppSettings::remove(QString::fromLatin1(key));
        }
    };

    MenuBench()
    {
        camera.refreshDevices();
        microphone.refreshDevices();
        CaptureBar::Sources sources;
        sources.camera = &camera;
        sources.microphone = &microphone;
        sources.device = &device;
        bar = new CaptureBar(*h.flow, sources);
        panel = std::make_unique<FloatingPanel>(bar);
        h.flow->begin();
        panel->show(true);
    }
    ~MenuBench() { panel.reset(); }

    // The bar has risen into its place and the display shows it.
    bool shownOn(test::XTestClient& driver) const
    {
        return waitUntil([&] {
            return panel->isVisible() && !panel->isEntering() && driver.isViewable(xcb_window_t(panel->winId()));
        });
    }

    static CompanionRecorder::Backend backendOf(const media::DeviceList& list)
    {
        CompanionRecorder::Backend backend;
        backend.listDevices = [list] { return list; };
        backend.permission = [](const media::DeviceInfo&) { return PermissionStatus::Authorized; };
        return backend;
    }
    static DeviceRecorder::Backend cardsBackend()
    {
        DeviceRecorder::Backend backend;
        backend.listDevices = [] {
            return media::DeviceList{
                media::DeviceInfo{QStringLiteral("card1"), QStringLiteral("Capture Card"), media::DeviceKind::External},
                media::DeviceInfo{QStringLiteral("card2"), QStringLiteral("Second Card"), media::DeviceKind::External}};
        };
        backend.watchDevices = false;
        return backend;
    }

    Choices choices;
    const std::pair<QString, QString> longName{
        QStringLiteral("cam2"), QStringLiteral("Studio Camera With A Name Much Too Long For One Row Of The Menu (USB 3.1)")};
    CameraRecorder camera{backendOf({media::DeviceInfo{QStringLiteral("cam1"), QStringLiteral("Desk Camera")},
                                     media::DeviceInfo{longName.first, longName.second}})};
    MicrophoneRecorder microphone{backendOf({})};
    DeviceRecorder device{cardsBackend()};
    test::FlowHarness h;
    CaptureBar* bar = nullptr;
    std::unique_ptr<FloatingPanel> panel;
};

TEST(CaptureBarMenus, EachClickOnADeviceButtonOpensItsMenu)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the test display";
    test::XTestClient driver;
    ASSERT_TRUE(driver.ok());
    LiveCaptureFlow flow(nullptr);
    flow.controller().begin();
    ASSERT_TRUE(waitUntil([&] {
        return flow.panel().isVisible() && !flow.panel().isEntering() && flow.bar().modeButton(0)->isVisible();
    }));

    // A menu runs its own loop: a timer notes each one that opens and
    // closes it again.
    int opened = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<DeviceMenu*>(QApplication::activePopupWidget())) {
            ++opened;
            // The first menu picks its first device, so that the rest run
            // with a device armed, as a person's do.
            if (opened == 1 && menu->rowCount() > 0 && menu->row(0).enabled)
                menu->choose(0);
            menu->close();
        }
    });
    watcher.start(20);
    for (const QString& symbol : {QStringLiteral("mic"), QStringLiteral("video")}) {
        BarButton* button = barButton(flow.bar(), symbol);
        ASSERT_NE(button, nullptr) << symbol.toStdString();
        for (int click = 1; click <= 3; ++click) {
            const int before = opened;
            driver.click(button->mapToGlobal(button->rect().center()));
            EXPECT_TRUE(waitUntil([&] { return opened > before; }))
                << symbol.toStdString() << " click " << click;
            ASSERT_TRUE(waitUntil([] { return !QApplication::activePopupWidget(); }));
        }
    }
    flow.controller().cancel();
}

// The settings menu as it opens from the bar: every label whole, the
// countdown's title and segmented control inside the menu's padding (12
// points, plus 10 for a title and 4 for the control), the menu 240 wide.
// The check mark stands for a symbol set at 10 points, semibold: its lines
// are as thick as that text's stems, about 1.15 points, not a hairline.
// Measured as the ink it lays down over the length of its path.
TEST(CaptureBarMenus, CheckMarkIsDrawnAtTheWeightOfItsText)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the test display";
    test::XTestClient driver;
    ASSERT_TRUE(driver.ok());
    MenuBench bench;
    CaptureBar& bar = *bench.bar;
    ASSERT_TRUE(bench.shownOn(driver));
    driver.click(bar.cameraButton()->mapToGlobal(bar.cameraButton()->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return bar.openMenu() && bar.openMenu()->isVisible(); }));
    DeviceMenu& menu = *bar.openMenu();
    ASSERT_EQ(menu.row(2).label, QStringLiteral("Show preview"));
    ASSERT_TRUE(menu.row(2).selected);
    // Away from the pointer: the row's plain background.
    driver.moveTo(QPoint(5, 5));
    ASSERT_TRUE(waitUntil([&] { return nothingHovered(bar, &menu); }));
    const QImage shot = menu.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    saveMenu(menu, QStringLiteral("bar-menu-check-mark"));
    const QRect row = menu.rowRect(2);
    const QRect check(row.right() + 1 - 10 - 12, row.top(), 12, row.height());
    const double background = qGreen(shot.pixel(row.left() + 3, row.center().y()));
    const double ink = background + 0.92 * (255 - background);
    // The mark's two strokes in its 11-point box: 22 of the 24 units of its
    // drawing, 10.06 points.
    const double thickness = test::lineThickness(shot, check, background, ink, 21.94 * 11 / 24);
    EXPECT_GE(thickness, 1.05) << "a hairline check mark";
    EXPECT_LE(thickness, 1.45) << "round caps and the join add a little, no more";
    menu.close();
}

TEST(CaptureBarMenus, SettingsMenuHoldsEveryLabelWholeInsideItsPadding)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the test display";
    test::XTestClient driver;
    ASSERT_TRUE(driver.ok());
    // The application's dark look, which the bar's menus take on.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(QPalette(QColor(44, 44, 46), QColor(30, 30, 32)));
    struct RestorePalette {
        QPalette palette;
        ~RestorePalette() { QApplication::setPalette(palette); }
    } restore{before};
    LiveCaptureFlow flow(nullptr);
    flow.controller().begin();
    ASSERT_TRUE(waitUntil([&] {
        return flow.panel().isVisible() && !flow.panel().isEntering() && flow.bar().modeButton(0)->isVisible();
    }));
    BarButton* settings = flow.bar().settingsButton();
    driver.click(settings->mapToGlobal(settings->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return flow.bar().openMenu() && flow.bar().openMenu()->isVisible(); }));
    DeviceMenu* menu = flow.bar().openMenu();
    auto* segmented = menu->findChild<FSegmented*>();
    ASSERT_NE(segmented, nullptr);
    ASSERT_TRUE(waitUntil([&] { return segmented->isVisible(); }));
    test::runEventsFor(200);
    QDir().mkpath(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER)));
    menu->grab().save(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER "/bar-settings-menu.png")));

    EXPECT_GE(menu->width(), 240);
    const QRect control(segmented->mapTo(menu, QPoint(0, 0)), segmented->size());
    EXPECT_GE(control.left(), 16) << "the control touches the menu's left edge";
    EXPECT_GE(menu->width() - 1 - control.right(), 16) << "the control touches the menu's right edge";
    EXPECT_GE(menu->height() - 1 - control.bottom(), 12) << "the control touches the menu's bottom edge";
    const QFontMetrics segmentFont(Theme::label());
    for (int i = 0; i < int(segmented->options().size()); ++i) {
        const QString& label = segmented->options()[std::size_t(i)].label;
        EXPECT_GE(segmented->segmentRect(i).width(), segmentFont.horizontalAdvance(label) + 12)
            << "\"" << label.toStdString() << "\" has no room in its segment";
    }
    QLabel* title = nullptr;
    for (QLabel* label : menu->findChildren<QLabel*>())
        title = label->text() == QLatin1String("Recording countdown") ? label : title;
    ASSERT_NE(title, nullptr) << "no \"Recording countdown\" title";
    const QPoint titleAt = title->mapTo(menu, QPoint(0, 0));
    EXPECT_GE(titleAt.x() + title->contentsMargins().left(), 22) << "the title is not inside the padding";
    EXPECT_GE(title->width(), title->sizeHint().width()) << "the title is cut";
    for (int i = 0; i < menu->rowCount(); ++i) {
        EXPECT_GE(menu->rowRect(i).width(), menu->fontMetrics().horizontalAdvance(menu->row(i).label) + 24)
            << menu->row(i).label.toStdString();
    }
    menu->close();
    flow.controller().cancel();
}

// The first shape of ink in `area` from the left (columns in a row that
// differ from `background` by more than a quarter of the way to white):
// its bounding box.
QRect firstInkShape(const QImage& shot, const QRect& area, int background)
{
    const int threshold = background + (255 - background) / 4;
    QRect box;
    for (int x = area.left(); x <= area.right(); ++x) {
        QRect column;
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (qGreen(shot.pixel(x, y)) > threshold)
                column |= QRect(x, y, 1, 1);
        if (column.isEmpty() && !box.isEmpty())
            break;
        box |= column;
    }
    return box;
}

// The device mode's phone is the outline drawn from shapes: 0.62 of its
// height wide with a line of 1.3 points; 15 points high on the mode button,
// 14 on the device picker and in the device menu's rows.
TEST(CaptureBarMenus, PhoneGlyphIsTheOutlineOfItsHeight)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the test display";
    test::XTestClient driver;
    ASSERT_TRUE(driver.ok());
    MenuBench bench;
    CaptureBar& bar = *bench.bar;
    ASSERT_TRUE(bench.shownOn(driver));
    // The glyphs are measured on the plain background.
    driver.moveTo(QPoint(5, 5));
    ASSERT_TRUE(waitUntil([&] { return nothingHovered(bar, nullptr); }));
    const auto expectPhone = [](const QImage& shot, const QRect& area, double height, const char* where) {
        SCOPED_TRACE(where);
        const int background = qGreen(shot.pixel(area.left() + 1, area.top() + 2));
        const QRect phone = firstInkShape(shot, area, background);
        EXPECT_NEAR(phone.height(), height, 1);
        EXPECT_NEAR(phone.width(), 0.62 * height, 1);
        // Across its left side at mid-height: the line's ink, in points.
        const int y = phone.center().y();
        int ink = 0;
        for (int x = phone.left(); x <= phone.right(); ++x)
            ink = std::max(ink, qGreen(shot.pixel(x, y)));
        double line = 0;
        for (int x = phone.left() - 1; x <= phone.left() + 3; ++x)
            line += std::clamp(double(qGreen(shot.pixel(x, y)) - background) / (ink - background), 0.0, 1.0);
        EXPECT_NEAR(line, 1.3, 0.35) << "the outline's line";
    };

    BarButton* mode = bar.modeButton(3);
    QImage shot = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QDir().mkpath(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER)));
    shot.save(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER "/bar-device-mode-phone.png")));
    expectPhone(shot, QRect(mode->mapTo(&bar, QPoint(0, 0)), mode->size()), 15, "mode button");

    bench.h.flow->toggleMode(CaptureMode::Device);
    ASSERT_TRUE(waitUntil([&] { return barButton(bar, QStringLiteral("iphone")) && bar.row() == CaptureBar::Row::Device; }));
    BarButton* picker = barButton(bar, QStringLiteral("iphone"));
    test::runEventsFor(50);
    shot = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    shot.save(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER "/bar-device-picker-phone.png")));
    expectPhone(shot, QRect(picker->mapTo(&bar, QPoint(0, 0)), picker->size()), 14, "device picker");

    driver.click(picker->mapToGlobal(picker->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return bar.openMenu() && bar.openMenu()->isVisible(); }));
    DeviceMenu& menu = *bar.openMenu();
    driver.moveTo(QPoint(5, 5));
    ASSERT_TRUE(waitUntil([&] { return nothingHovered(bar, &menu); }));
    const QImage menuShot = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
    saveMenu(menu, QStringLiteral("bar-menu-device-phone"));
    // The row not chosen, on the menu's own fill.
    const QRect row = menu.rowRect(menu.row(0).selected ? 1 : 0);
    expectPhone(menuShot, QRect(row.left() + 4, row.top(), 28, row.height()), 14, "device menu row");
    menu.close();
    bench.h.flow->cancel();
}

// The camera, microphone, device and settings menus as they open from the
// bar's buttons, measured from their rendering; then what their rows do.
TEST(CaptureBarMenus, MenusDrawTheirRowsAndCloseOrStayAsTheirRowsSay)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the test display";
    test::XTestClient driver;
    ASSERT_TRUE(driver.ok());
    MenuBench bench;
    CaptureBar& bar = *bench.bar;
    ASSERT_TRUE(bench.shownOn(driver));
    auto open = [&](BarButton* button) -> DeviceMenu* {
        driver.click(button->mapToGlobal(button->rect().center()));
        const bool opened = waitUntil([&] {
            return bar.openMenu() && bar.openMenu()->isVisible() && driver.isViewable(xcb_window_t(bar.openMenu()->winId()));
        });
        return opened ? bar.openMenu() : nullptr;
    };
    auto clickRow = [&](DeviceMenu* menu, int row) {
        driver.click(menu->mapToGlobal(menu->rowRect(row).center()));
    };

    // Camera: both cameras, the one in use on the accent colour with its
    // long name cut short of the check mark; "Show preview" checked on the
    // plain background.
    DeviceMenu* menu = open(bar.cameraButton());
    ASSERT_NE(menu, nullptr);
    EXPECT_NEAR(bar.cameraButton()->look().fill.alphaF(), 0.12, 0.01) << "the open menu's button is not marked";
    ASSERT_EQ(menu->rowCount(), 4);
    EXPECT_EQ(menu->row(1).label, bench.longName.second);
    EXPECT_TRUE(menu->row(1).selected && menu->row(1).highlight);
    saveMenu(*menu, QStringLiteral("bar-menu-camera"));
    expectRowsAsDesigned(*menu, "camera menu");
    {
        const QImage shot = menu->grab().toImage();
        const std::vector<int> ink = inkColumns(shot, menu->rowRect(1));
        EXPECT_TRUE(inkIn(ink, menu->rowRect(1).right() - 60, menu->rowRect(1).right() - 32))
            << "the long name is cut well short of the check mark";
        int text = 0;
        const QRect desk = menu->rowRect(0);
        for (int x = desk.left() + 37; x < desk.left() + 120; ++x)
            text = std::max(text, brightness(shot.pixel(x, desk.center().y())));
        EXPECT_GE(text, 200) << "an enabled row's text is not at full strength";
    }

    // A hovered row: white at 0.07 over the menu.
    const QRgb plain = menu->grab().toImage().pixel(menu->rowRect(0).left() + 3, menu->rowRect(0).center().y());
    driver.moveTo(menu->mapToGlobal(menu->rowRect(0).center()));
    ASSERT_TRUE(waitUntil([&] { return menu->currentRow() == 0; }));
    const QRgb hovered = menu->grab().toImage().pixel(menu->rowRect(0).left() + 3, menu->rowRect(0).center().y());
    EXPECT_NEAR(qGreen(hovered) - qGreen(plain), 0.07 * (255 - qGreen(plain)), 3);

    // "Show preview" toggles and keeps the menu open, its mark following.
    ASSERT_TRUE(test::clickArrived(driver, menu->mapToGlobal(menu->rowRect(2).center())));
    ASSERT_TRUE(waitUntil([&] { return !bench.camera.showPreview(); }));
    ASSERT_EQ(bar.openMenu(), menu) << "\"Show preview\" closed the menu";
    EXPECT_FALSE(menu->row(2).selected);
    const int checkLeft = menu->rowRect(2).right() + 1 - 10 - 12;
    EXPECT_FALSE(inkIn(inkColumns(menu->grab().toImage(), menu->rowRect(2)), checkLeft, checkLeft + 11))
        << "the mark stayed";
    // A camera closes it.
    clickRow(menu, 0);
    ASSERT_TRUE(waitUntil([&] { return !bar.openMenu(); })) << "choosing a camera left the menu open";
    EXPECT_EQ(bench.camera.selectedDeviceID(), QStringLiteral("cam1"));
    EXPECT_EQ(bar.cameraButton()->look().fill.alpha(), 0) << "the closed menu's button stays marked";

    // From the keyboard: the arrows walk the rows, Return chooses, Escape
    // closes.
    menu = open(bar.cameraButton());
    ASSERT_NE(menu, nullptr);
    driver.tap(xkey::Down);
    ASSERT_TRUE(waitUntil([&] { return menu->currentRow() == 0; }));
    driver.tap(xkey::Down);
    ASSERT_TRUE(waitUntil([&] { return menu->currentRow() == 1; }));
    driver.tap(xkey::Return);
    ASSERT_TRUE(waitUntil([&] { return !bar.openMenu(); }));
    EXPECT_EQ(bench.camera.selectedDeviceID(), bench.longName.first);
    menu = open(bar.cameraButton());
    ASSERT_NE(menu, nullptr);
    driver.tap(xkey::Escape);
    ASSERT_TRUE(waitUntil([&] { return !bar.openMenu(); })) << "Escape left the menu open";
    // A click on the button of the open menu closes it, and only that.
    menu = open(bar.cameraButton());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(test::clickArrived(driver, bar.cameraButton()->mapToGlobal(bar.cameraButton()->rect().center())));
    EXPECT_FALSE(bar.openMenu()) << "the click that closed the menu opened it again";

    // Microphone, none connected: the disabled row at half opacity, its
    // text at the padding, doing nothing when clicked.
    menu = open(bar.microphoneButton());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->rowCount(), 2);
    EXPECT_EQ(menu->row(0).label, QStringLiteral("No microphones found"));
    EXPECT_FALSE(menu->row(0).enabled);
    saveMenu(*menu, QStringLiteral("bar-menu-microphone"));
    expectRowsAsDesigned(*menu, "microphone menu");
    {
        const QImage shot = menu->grab().toImage();
        const QRect none = menu->rowRect(0);
        int text = 0;
        for (int x = none.left() + 10; x < none.left() + 120; ++x)
            for (int y = none.top() + 8; y <= none.bottom() - 8; ++y)
                text = std::max(text, brightness(shot.pixel(x, y)));
        EXPECT_LE(text, 160) << "the disabled row is not at half opacity";
        EXPECT_GE(text, 100);
    }
    ASSERT_TRUE(test::clickArrived(driver, menu->mapToGlobal(menu->rowRect(0).center())));
    EXPECT_EQ(bar.openMenu(), menu) << "the disabled row closed the menu";
    driver.tap(xkey::Down);
    ASSERT_TRUE(waitUntil([&] { return menu->currentRow() == 1; })) << "the keyboard stopped on the disabled row";
    driver.tap(xkey::Escape);
    ASSERT_TRUE(waitUntil([&] { return !bar.openMenu(); }));

    // Settings: "Auto-zoom" checked on the plain background; the menu
    // opens above the bar clear of its × (the pointer is on the capsule).
    menu = open(bar.settingsButton());
    ASSERT_NE(menu, nullptr);
    {
        const BarButton* close = bar.closeButton();
        EXPECT_TRUE(close->isVisible());
        const QRect closeOnScreen(close->mapToGlobal(QPoint(0, 0)), close->size());
        EXPECT_FALSE(menu->geometry().intersects(closeOnScreen)) << "the settings menu covers the ×";
        EXPECT_LE(menu->geometry().bottom(), closeOnScreen.top() - 6);
    }
    ASSERT_TRUE(waitUntil([&] { return menu->findChild<FSegmented*>() && menu->findChild<FSegmented*>()->isVisible(); }));
    saveMenu(*menu, QStringLiteral("bar-menu-settings"));
    expectRowsAsDesigned(*menu, "settings menu");
    // Down from the row reaches the countdown's choice, whose arrows choose.
    // The choice goes to the flow's countdown (the bench's flow keeps it).
    const int countdown = bench.h.countdown;
    driver.tap(xkey::Down);
    driver.tap(xkey::Down);
    ASSERT_TRUE(waitUntil([&] { return menu->findChild<FSegmented*>()->hasFocus(); }));
    driver.tap(countdown == 10 ? xkey::Left : xkey::Right);
    ASSERT_TRUE(waitUntil([&] { return bench.h.countdown != countdown; }));
    bench.h.countdown = countdown;
    // Down and Up move on through the menu from it, as from a row, and
    // choose nothing.
    auto* choice = menu->findChild<FSegmented*>();
    const QVariant chosen = choice->selection();
    driver.tap(xkey::Down);
    ASSERT_TRUE(waitUntil([&] { return !choice->hasFocus() && menu->currentRow() >= 0; }))
        << "Down stayed on the countdown's choice";
    driver.tap(xkey::Up);
    ASSERT_TRUE(waitUntil([&] { return choice->hasFocus(); })) << "Up did not come back to the countdown's choice";
    driver.tap(xkey::Up);
    ASSERT_TRUE(waitUntil([&] { return !choice->hasFocus(); })) << "Up stayed on the countdown's choice";
    EXPECT_EQ(choice->selection(), chosen) << "Up or Down changed the countdown";
    driver.tap(xkey::Escape);
    ASSERT_TRUE(waitUntil([&] { return !bar.openMenu(); }));

    // Device mode: the cards, the one chosen on the accent colour.
    bench.h.flow->toggleMode(CaptureMode::Device);
    ASSERT_TRUE(waitUntil([&] { return barButton(bar, QStringLiteral("iphone")) && bar.row() == CaptureBar::Row::Device; }));
    menu = open(barButton(bar, QStringLiteral("iphone")));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->rowCount(), 2);
    clickRow(menu, 1);
    ASSERT_TRUE(waitUntil([&] { return !bar.openMenu(); })) << "choosing a device left the menu open";
    EXPECT_EQ(bench.device.selectedDeviceID(), QStringLiteral("card2"));
    menu = open(barButton(bar, QStringLiteral("iphone")));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->row(1).selected);
    saveMenu(*menu, QStringLiteral("bar-menu-device"));
    expectRowsAsDesigned(*menu, "device menu");
    driver.tap(xkey::Escape);
    ASSERT_TRUE(waitUntil([&] { return !bar.openMenu(); }));
    bench.h.flow->cancel();
}

} // namespace
} // namespace ostrel
