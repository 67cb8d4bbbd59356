// The tray icon on the test desktop's tray while a recording runs, clicked
// and opened through XTest: the stop symbol, a click that stops, and the
// menu's "Stop recording" with the elapsed time.

#include "AppFixture.h"
#include "app/AppDelegate.h"
#include "app/AppTray.h"
#include "common/BuildFolder.h"
#include "common/EventLoopWait.h"
#include "xdisplay/XTestClient.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(22, 22)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The icon's own window, which the tray took in (Qt reports its place
// relative to the tray's socket).
QWidget* iconWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0)
            return widget;
    return nullptr;
}

// Where the icon sits on the tray: its window's place on the root.
QRect iconOnScreen(XTestClient& driver, QWidget* icon)
{
    auto* where = xcb_translate_coordinates_reply(
        driver.connection(), xcb_translate_coordinates(driver.connection(), xcb_window_t(icon->winId()), driver.root(), 0, 0),
        nullptr);
    if (!where)
        return {};
    const QRect area(QPoint(where->dst_x, where->dst_y), icon->size());
    std::free(where);
    return area;
}

TEST(DesktopTray, WhileRecordingTheIconStopsAndTheMenuShowsTheTime)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "needs the test desktop's tray";
    AppFixture app;
    AppDelegate delegate(*app.services);
    AppTray tray(*app.services, delegate);
    XTestClient driver;
    ASSERT_TRUE(driver.ok());
    ASSERT_TRUE(waitUntil([&] { return tray.icon()->geometry().isValid() && !tray.icon()->geometry().isEmpty(); }))
        << "the icon never got a place on the tray";
    const QImage idle = iconImage(tray.icon()->icon());

    app.flow->recording = true;
    app.flow->statusChanged(true, QStringLiteral("0:07"));
    EXPECT_EQ(iconImage(tray.icon()->icon()), iconImage(AppTray::stopIcon())) << "no stop symbol while recording";
    EXPECT_NE(iconImage(tray.icon()->icon()), idle);
    EXPECT_TRUE(tray.stopAction()->isVisible());
    EXPECT_EQ(tray.stopAction()->text(), QStringLiteral("Stop recording (0:07)"));
    app.flow->statusChanged(true, QStringLiteral("1:02"));
    EXPECT_EQ(tray.stopAction()->text(), QStringLiteral("Stop recording (1:02)"));

    // A click on the icon stops the recording rather than showing the windows.
    // The tray may lay its icons out again after it takes one in: the click
    // goes where the pointer is over the icon, as the icon itself sees it.
    QWidget* icon = iconWindow();
    ASSERT_NE(icon, nullptr);
    QRect iconArea;
    ASSERT_TRUE(waitUntil([&] {
        iconArea = iconOnScreen(driver, icon);
        if (!iconArea.isEmpty())
            driver.moveTo(iconArea.center());
        return icon->underMouse();
    })) << "the pointer never came over the icon on the tray";
    const QPoint onIcon = iconArea.center();
    driver.click(onIcon);
    ASSERT_TRUE(waitUntil([&] { return app.flow->stopped == 1; })) << "the click did not stop the recording";

    // The menu, as the user opens it on the tray.
    driver.moveTo(onIcon);
    driver.click(onIcon, 3);
    ASSERT_TRUE(waitUntil([&] { return tray.menu()->isVisible(); })) << "no menu on a right click";
    runEventsFor(100);
    QDir().mkpath(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER "/../captureflow")));
    const QRect menuArea = tray.menu()->geometry().united(iconArea).adjusted(-8, -8, 8, 8);
    QGuiApplication::primaryScreen()->grabWindow(0, menuArea.x(), menuArea.y(), menuArea.width(), menuArea.height())
        .save(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER "/../captureflow/desktop-tray-menu-recording.png")));
    driver.tap(xkey::Escape);
    ASSERT_TRUE(waitUntil([&] { return !tray.menu()->isVisible(); }));

    app.flow->recording = false;
    app.flow->statusChanged(false, QString());
    EXPECT_EQ(iconImage(tray.icon()->icon()), idle);
    EXPECT_FALSE(tray.stopAction()->isVisible());
}

} // namespace
} // namespace ostrel::test
