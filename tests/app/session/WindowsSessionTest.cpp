// The app's windows come back whenever the app is asked for them, also
// after the user minimized them: the real executable on a desktop like a
// user's (openbox, a tray), each window minimized by the window manager's
// own iconify (`xdotool windowminimize`, as its title bar's button does),
// then asked for again in each of the ways a person asks.

#include "OstrelSession.h"
#include "common/EventLoopWait.h"
#include "model/ProjectState.h"
#include "storage/ProjectPackage.h"
#include "xdisplay/DesktopPrograms.h"
#include "xdisplay/XTestClient.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace ostrel::test {
namespace {

class ReturningWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs the test display";
        desktop = std::make_unique<DesktopPrograms>(qEnvironmentVariable("DISPLAY").toStdString(),
                                                    DesktopOptions{.compositor = true, .tray = true});
        ASSERT_TRUE(desktop->ok()) << desktop->problem();
        ASSERT_TRUE(driver.ok());
    }

    // Whether the window is on the screen: mapped, its frame too (a
    // minimized one is unmapped).
    bool viewable(const QString& window) { return driver.isViewable(xcb_window_t(window.toULong())); }

    // The window manager iconifies the window; true once it has left the
    // screen.
    bool minimize(const QString& window)
    {
        xdotool({"windowminimize", window});
        return waitUntil([&] { return !viewable(window); });
    }

    // Asks until the window is back on the screen (a typed key may reach
    // the window before the window manager has handed it the keyboard;
    // asking twice does no harm).
    bool askUntilBack(const QString& window, const std::function<void()>& ask)
    {
        for (QDeadlineTimer deadline(hangLimitMs()); !deadline.hasExpired();) {
            ask();
            if (waitUntil([&] { return viewable(window); }, 6000))
                return true;
        }
        return false;
    }

    std::unique_ptr<DesktopPrograms> desktop;
    XTestClient driver;
    OstrelSession session;
};

TEST_F(ReturningWindows, MinimizedWindowsComeBackInEveryWayTheyAreAskedFor)
{
    const QString movie = session.dir.file("Demo source.mov");
    ASSERT_TRUE(makeTestMovie(movie));
    const QString package = session.dir.file("Demo.ostrel");
    ProjectPackage::create(package, movie, std::nullopt, ProjectState{});
    QProcess& app = session.start({package});
    ASSERT_TRUE(waitForWindowOf(app, "^Demo$")) << "the project opens in a tab; " << howItEnded(app);
    const QString editor = visibleWindows("^Demo$").value(0);
    // The settings window stays up beside it, to type into while the
    // editor is away.
    ASSERT_TRUE(typeUntilShown(session, "^Demo$", "ctrl+comma", "^Ostrel Settings$"));
    const QString settings = visibleWindows("^Ostrel Settings$").value(0);

    struct Way {
        const char* name;
        std::function<void()> ask;
    };
    const std::vector<Way> ways{
        {"ostrel Demo.ostrel from a terminal", [&] { waitForExit(session.start({package})); }},
        {"Ctrl+Shift+O (Open latest project)", [&] { session.typeIntoWindow(settings, "ctrl+shift+o"); }},
        {"a click on the tray icon", [&] { clickTrayIcon(app, 1); }},
        {"the tray's Open latest project",
         [&] {
             // New recording, Open latest project (Stop recording is hidden).
             if (!openTrayMenu(app))
                 return;
             session.type("Down");
             session.type("Down");
             session.type("Return");
         }},
    };
    for (const Way& way : ways) {
        ASSERT_TRUE(minimize(editor)) << way.name << ": the editor never minimized";
        EXPECT_TRUE(askUntilBack(editor, way.ask)) << way.name << ": the minimized editor stays away";
    }

    ASSERT_TRUE(minimize(settings)) << "the settings window never minimized";
    EXPECT_TRUE(askUntilBack(settings, [&] { session.typeIntoWindow(editor, "ctrl+comma"); }))
        << "Ctrl+, leaves the minimized settings window away";

    // About, from the app's menu in the editor's menu bar (its first menu,
    // at the window's top left; About is its first item).
    const auto chooseAbout = [&] {
        const QStringList before = windowsOf(app);
        driver.click(driver.screenPosition(xcb_window_t(editor.toULong())) + QPoint(20, 10));
        driver.sync();
        const bool menuShown = waitUntil(
            [&] {
                for (const QString& window : windowsOf(app)) {
                    if (!before.contains(window))
                        return true;
                }
                return false;
            },
            6000);
        if (!menuShown)
            return;
        session.type("Down");
        session.type("Return");
    };
    QString about;
    for (QDeadlineTimer deadline(hangLimitMs()); about.isEmpty() && !deadline.hasExpired();) {
        chooseAbout();
        if (waitForWindow("^About Ostrel$", 6000))
            about = visibleWindows("^About Ostrel$").value(0);
    }
    ASSERT_FALSE(about.isEmpty()) << "About never opened";
    ASSERT_TRUE(minimize(about)) << "the about window never minimized";
    EXPECT_TRUE(askUntilBack(about, chooseAbout)) << "About leaves the minimized about window away";
}

} // namespace
} // namespace ostrel::test
