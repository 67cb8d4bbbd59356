// The capture bar's device buttons on the test display, clicked through
// XTest as a person would: every click on a button with a menu opens it.

#include "xdisplay/XTestClient.h"
#include "common/EventLoopWait.h"
#include "captureflow/BarButton.h"
#include "captureflow/CaptureBar.h"
#include "captureflow/CaptureFlowController.h"
#include "captureflow/FloatingPanel.h"
#include "captureflow/LiveCaptureFlow.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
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

} // namespace
} // namespace ostrel
