// The capture bar's menus on the test display, clicked through XTest as a
// person would: every click on a button with a menu opens it, and the
// settings menu holds its labels whole.

#include "xdisplay/XTestClient.h"
#include "common/EventLoopWait.h"
#include "captureflow/BarButton.h"
#include "captureflow/CaptureBar.h"
#include "captureflow/CaptureFlowController.h"
#include "captureflow/FloatingPanel.h"
#include "captureflow/LiveCaptureFlow.h"
#include "uikit/FSegmented.h"
#include "uikit/Theme.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QTimer>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using test::waitUntil;

BarButton* barButton(const CaptureBar& bar, const QString& symbolPrefix)
{
    for (BarButton* button : bar.findChildren<BarButton*>())
        if (button->isVisible() && button->symbol().startsWith(symbolPrefix))
            return button;
    return nullptr;
}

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
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            ++opened;
            // The first menu picks its first device, so that the rest run
            // with a device armed, as a person's do.
            QAction* first = menu->actions().value(0);
            if (opened == 1 && first && first->isEnabled())
                first->trigger();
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
            EXPECT_TRUE(waitUntil([&] { return opened > before; }, 3000))
                << symbol.toStdString() << " click " << click;
            ASSERT_TRUE(waitUntil([] { return !QApplication::activePopupWidget(); }));
        }
    }
    flow.controller().cancel();
}

// The settings menu as it opens from the bar: every label whole, the
// countdown's title and segmented control inside the menu's padding (12
// points, plus 10 for a title and 4 for the control), the menu 240 wide.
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
    QMenu* menu = flow.bar().openMenu();
    auto* segmented = menu->findChild<FSegmented*>();
    ASSERT_NE(segmented, nullptr);
    ASSERT_TRUE(waitUntil([&] { return segmented->isVisible(); }));
    test::runEventsFor(200);
    QDir().mkpath(QStringLiteral(OSTREL_SCREENSHOT_DIR));
    menu->grab().save(QStringLiteral(OSTREL_SCREENSHOT_DIR "/bar-settings-menu.png"));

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
    for (QAction* action : menu->actions()) {
        if (action->text().isEmpty())
            continue;
        EXPECT_GE(menu->actionGeometry(action).width(), menu->fontMetrics().horizontalAdvance(action->text()) + 24)
            << action->text().toStdString();
    }
    menu->close();
    flow.controller().cancel();
}

} // namespace
} // namespace ostrel
