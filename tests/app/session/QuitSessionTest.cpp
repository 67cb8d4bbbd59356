// Quitting the real executable on a desktop like a user's (openbox and
// xcompmgr, with and without a trayer tray), typed and clicked from outside
// as a person does: the process must end, and a cancelled quit must leave it
// running and ask again next time.

#include "OstrelSession.h"
#include "model/ProjectState.h"
#include "storage/ProjectPackage.h"
#include "xdisplay/DesktopPrograms.h"
#include "xdisplay/XTestClient.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace ostrel::test {
namespace {

constexpr int exitLimitMs = 90000;

// Where a window is on the screen, as xdotool reports it.
QRect windowArea(const QString& window)
{
    QRect area;
    for (const QString& line : xdotool({"getwindowgeometry", "--shell", window}).split('\n')) {
        const QString value = line.section('=', 1);
        if (line.startsWith("X="))
            area.moveLeft(value.toInt());
        else if (line.startsWith("Y="))
            area.moveTop(value.toInt());
        else if (line.startsWith("WIDTH="))
            area.setWidth(value.toInt());
        else if (line.startsWith("HEIGHT="))
            area.setHeight(value.toInt());
    }
    return area;
}

// Pixels of a strong colour: the test movie's colour bars, where the app's
// own surfaces are greys.
int vividPixels(const std::vector<uint32_t>& pixels)
{
    return int(std::count_if(pixels.begin(), pixels.end(), [](uint32_t pixel) {
        const int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
        const int high = std::max({r, g, b}), low = std::min({r, g, b});
        return high > 120 && high - low > high * 5 / 8;
    }));
}

// The largest window shown under the title, and where it is: Qt names a
// window without a title of its own (a tooltip, a tray icon) after the
// application.
struct FoundWindow {
    QString id;
    QRect area;
};
FoundWindow largestWindow(const QString& title)
{
    FoundWindow largest;
    for (const QString& window : visibleWindows(title)) {
        const QRect area = windowArea(window);
        if (area.width() * area.height() > largest.area.width() * largest.area.height())
            largest = {window, area};
    }
    return largest;
}

// Saves the screen as build/screenshots/app/<name>.png, for a reviewer and
// for a failure to be looked at.
void saveScreen(XTestClient& screen, const QString& name)
{
    const std::vector<uint32_t> pixels = screen.screenPixels();
    const QSize size = screen.screenSize();
    if (pixels.size() != size_t(size.width()) * size.height())
        return;
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        std::copy_n(pixels.data() + size_t(y) * size.width(), size.width(),
                    reinterpret_cast<uint32_t*>(image.scanLine(y)));
    QDir().mkpath(QStringLiteral(OSTREL_SCREENSHOT_DIR));
    image.save(QStringLiteral(OSTREL_SCREENSHOT_DIR "/%1.png").arg(name));
}

QStringList windowsOf(const QProcess& app)
{
    return xdotool({"search", "--onlyvisible", "--pid", QString::number(app.processId())})
        .split('\n', Qt::SkipEmptyParts);
}

// The app's icon on the tray: the small window of the app's process that
// the tray took in.
QString trayIcon(const QProcess& app)
{
    for (const QString& window : windowsOf(app)) {
        const QRect area = windowArea(window);
        if (area.isValid() && area.width() <= 48 && area.height() <= 48)
            return window;
    }
    return {};
}

// Right-clicks the tray icon and picks the last item of its menu, "Quit Ostrel".
bool quitFromTray(const QProcess& app)
{
    QString icon;
    for (QDeadlineTimer deadline(exitLimitMs); icon.isEmpty() && !deadline.hasExpired(); QThread::msleep(100))
        icon = trayIcon(app);
    if (icon.isEmpty())
        return false;
    const QStringList before = windowsOf(app);
    XTestClient pointer;
    pointer.click(windowArea(icon).center(), 3);
    pointer.sync();
    bool menuShown = false;
    for (QDeadlineTimer deadline(exitLimitMs); !menuShown && !deadline.hasExpired(); QThread::msleep(100)) {
        for (const QString& window : windowsOf(app))
            menuShown = menuShown || !before.contains(window);
    }
    if (!menuShown)
        return false;
    // The menu has the keyboard; Up from nothing selected wraps to the last item.
    xdotool({"key", "Up"});
    xdotool({"key", "Return"});
    return true;
}

// Types the answer into the question until it closes: a window manager may
// hand the keyboard to the new window a moment after xdotool gave it, and
// a key typed in between is lost (the answer is one that a second press
// cannot make worse).
bool answerUntilClosed(OstrelSession& session, const QString& question, const QString& keys)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        session.typeInto(question, keys);
        if (waitForNoWindow(question, 3000))
            return true;
    }
    return false;
}

class QuitSession : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs the test display";
        desktop = std::make_unique<DesktopPrograms>(qEnvironmentVariable("DISPLAY").toStdString(),
                                                    DesktopOptions{.compositor = true, .tray = withTray()});
        ASSERT_TRUE(desktop->ok()) << desktop->problem();
        ASSERT_EQ(desktop->trayRunning(), withTray());
    }

    static bool withTray() { return GetParam(); }

    // A saved project of the test movie, as the app writes one.
    QString savedProject(const QString& name)
    {
        const QString movie = session.dir.file(name + " source.mov");
        if (!makeTestMovie(movie))
            return {};
        const QString package = session.dir.file(name + ".ostrel");
        ProjectPackage::create(package, movie, std::nullopt, ProjectState{});
        return package;
    }

    // The process ended by itself, normally, and left nothing running.
    void expectEnded(QProcess& app, const char* how)
    {
        EXPECT_TRUE(waitForExit(app, exitLimitMs)) << how << ": the process still runs";
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << how;
        EXPECT_EQ(app.exitCode(), 0) << how;
        if (app.state() == QProcess::NotRunning) {
            EXPECT_EQ(runningOstrels(), 0) << how;
        }
    }

    std::unique_ptr<DesktopPrograms> desktop;
    OstrelSession session;
};

TEST_P(QuitSession, CtrlQWithASavedProjectOpenEndsTheProcess)
{
    const QString package = savedProject("Demo");
    ASSERT_FALSE(package.isEmpty());
    QProcess& app = session.start({package});
    ASSERT_TRUE(waitForWindow("^Demo$")) << "the project opens in a tab";
    ASSERT_TRUE(session.typeInto("^Demo$", "ctrl+q"));
    expectEnded(app, "Ctrl+Q in the editor with nothing unsaved");
}

TEST_P(QuitSession, UnsavedRecordingIsAskedAboutUntilDeletedAndThenStaysGone)
{
    QDir().mkpath(session.unsavedFolder());
    const QString title = "Ostrel 2026-12-15 10.00.00";
    const QString movie = session.unsavedFolder() + "/" + title + ".mov";
    ASSERT_TRUE(makeTestMovie(movie));
    const QString editor = "^Ostrel 2026-12-15 10\\.00\\.00$";
    const QString question = "^Ostrel$";

    QProcess& app = session.start();
    ASSERT_TRUE(waitForWindow(editor)) << "the unsaved recording opens in a tab at launch";
    EXPECT_TRUE(visibleWindows(question).isEmpty()) << "the launcher stays hidden";

    // Cancel leaves everything as it was, and the next Ctrl+Q asks again.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(typeUntilShown(session, editor, "ctrl+q", question))
            << "round " << round << ": Ctrl+Q asks about the recording";
        EXPECT_TRUE(answerUntilClosed(session, question, "Escape"))
            << "round " << round << ": Cancel closes the question";
        EXPECT_EQ(app.state(), QProcess::Running) << "round " << round << ": Cancel keeps the app running";
        EXPECT_FALSE(visibleWindows(editor).isEmpty()) << "round " << round << ": the tab is still shown";
        EXPECT_TRUE(QFile::exists(movie));
    }

    ASSERT_TRUE(typeUntilShown(session, editor, "ctrl+q", question)) << "Ctrl+Q asks again after two cancels";
    // "Delete Recording": the buttons read Save…, Delete Recording, Cancel,
    // and the keyboard starts on Save….
    session.typeInto(question, "Tab");
    session.type("space");
    expectEnded(app, "Delete Recording");
    EXPECT_FALSE(QFile::exists(movie)) << "the recording left the unsaved folder";
    EXPECT_TRUE(QFile::exists(session.trashFiles() + "/" + title + ".mov")) << "the recording is in the trash";

    // A later start does not bring it back: the launcher shows instead.
    QProcess& again = session.start();
    ASSERT_TRUE(waitForWindow(question)) << "the launcher shows";
    EXPECT_TRUE(visibleWindows(editor).isEmpty()) << "the deleted recording came back";
    ASSERT_TRUE(session.typeInto(question, "ctrl+q"));
    expectEnded(again, "Ctrl+Q in the launcher");
}

TEST_P(QuitSession, LauncherWithRecentStillsQuitsFromItAndFromTheSettingsWindow)
{
    QStringList recents;
    for (const char* name : {"One", "Two", "Three"}) {
        const QString package = savedProject(name);
        ASSERT_FALSE(package.isEmpty());
        recents.append(package);
    }
    session.addSettings({"recentDocuments=" + recents.join(", ")});

    XTestClient screen;
    ASSERT_TRUE(screen.ok());
    for (const bool fromSettings : {false, true}) {
        QProcess& app = session.start();
        ASSERT_TRUE(waitForWindow("^Ostrel$")) << "the launcher shows";
        // What the launcher itself holds: what the app drew, whenever the
        // compositing manager gets to putting it on the screen.
        FoundWindow launcher;
        int vivid = 0;
        for (QDeadlineTimer deadline(60000); vivid <= 2000 && !deadline.hasExpired(); QThread::msleep(100)) {
            launcher = largestWindow("^Ostrel$");
            vivid = vividPixels(screen.windowPixels(launcher.id.toUInt(), launcher.area.size()));
        }
        const bool stills = vivid > 2000;
        saveScreen(screen, QStringLiteral("session-launcher-stills-%1").arg(withTray() ? "tray" : "no-tray"));
        EXPECT_TRUE(stills) << "the recent cards show their stills (" << vivid << " vivid pixels); the launcher "
                            << launcher.id.toStdString() << " at " << launcher.area.x() << "," << launcher.area.y()
                            << " " << launcher.area.width() << "x" << launcher.area.height() << ", on the screen "
                            << vividPixels(screen.screenPixels()) << " vivid pixels, windows shown: "
                            << visibleWindows(".*").join(' ').toStdString();
        if (fromSettings) {
            ASSERT_TRUE(typeUntilShown(session, "^Ostrel$", "ctrl+comma", "^Ostrel Settings$"))
                << "the settings window opens";
            ASSERT_TRUE(session.typeInto("^Ostrel Settings$", "ctrl+q"));
            expectEnded(app, "Ctrl+Q in the settings window");
        } else {
            ASSERT_TRUE(session.typeInto("^Ostrel$", "ctrl+q"));
            expectEnded(app, "Ctrl+Q in the launcher");
        }
    }
}

// Closing the launcher: with a tray Ostrel stays there and the tray's menu
// quits it; without one, the last window closed is the way out.
TEST_P(QuitSession, ClosingTheLauncherThenTheTrayMenu)
{
    QProcess& app = session.start();
    ASSERT_TRUE(waitForWindow("^Ostrel$")) << "the launcher shows";
    ASSERT_TRUE(session.typeInto("^Ostrel$", "alt+F4"));
    if (!withTray()) {
        expectEnded(app, "closing the only window without a tray");
        return;
    }
    EXPECT_TRUE(waitForNoWindow("^Ostrel$")) << "the launcher hides";
    EXPECT_EQ(app.state(), QProcess::Running) << "Ostrel stays in the tray";
    ASSERT_TRUE(quitFromTray(app)) << "no tray icon, or its menu never opened";
    expectEnded(app, "the tray's Quit Ostrel");
}

TEST_P(QuitSession, TrayMenuQuitsWithAProjectOpen)
{
    if (!withTray())
        GTEST_SKIP() << "needs the tray";
    const QString package = savedProject("Demo");
    ASSERT_FALSE(package.isEmpty());
    QProcess& app = session.start({package});
    ASSERT_TRUE(waitForWindow("^Demo$")) << "the project opens in a tab";
    ASSERT_TRUE(quitFromTray(app)) << "no tray icon, or its menu never opened";
    expectEnded(app, "the tray's Quit Ostrel");
}

// A running recording: the tray's Quit asks first; Cancel keeps it running
// and recording, and "Quit anyway" ends the process with its capture
// threads, display connections and audio streams, and drops the recording.
TEST_P(QuitSession, TrayQuitWhileRecordingAsksAndThenEndsEverything)
{
    if (!withTray())
        GTEST_SKIP() << "while recording the windows are hidden: the tray is the way to quit";
    session.addSettings({"permissionsPrimed=true"});
    QProcess& app = session.start();
    ASSERT_TRUE(waitForWindow("^Ostrel$")) << "the launcher shows";
    ASSERT_TRUE(typeUntilShown(session, "^Ostrel$", "ctrl+n", "^Ostrel capture bar$")) << "the capture bar shows";
    ASSERT_TRUE(typeUntilShown(session, "^Ostrel capture bar$", "ctrl+1", "^Ostrel selection$"))
        << "the display overlay shows";
    XTestClient driver;
    ASSERT_TRUE(driver.ok());
    driver.click(QPoint(700, 500));
    driver.sync();
    // The recording runs once its movie is being written.
    bool recording = false;
    for (QDeadlineTimer deadline(60000); !recording && !deadline.hasExpired(); QThread::msleep(100))
        recording = !QDir(session.unsavedFolder()).entryList({"*.mov"}, QDir::Files).isEmpty();
    ASSERT_TRUE(recording) << "the recording never started";

    const QString question = "^Ostrel$";
    ASSERT_TRUE(quitFromTray(app)) << "no tray icon, or its menu never opened";
    ASSERT_TRUE(waitForWindow(question)) << "quitting while recording asks first";
    // "Cancel", where the keyboard starts (Escape belongs to the recording).
    EXPECT_TRUE(answerUntilClosed(session, question, "space")) << "Cancel closes the question";
    EXPECT_EQ(app.state(), QProcess::Running) << "Cancel keeps the app running";
    EXPECT_FALSE(QDir(session.unsavedFolder()).entryList({"*.mov"}, QDir::Files).isEmpty())
        << "Cancel keeps the recording";

    ASSERT_TRUE(quitFromTray(app)) << "the tray's menu works after a cancelled quit";
    ASSERT_TRUE(waitForWindow(question)) << "the second quit asks again";
    // "Quit anyway", after "Cancel" where the keyboard starts.
    session.typeInto(question, "Tab");
    session.type("space");
    expectEnded(app, "Quit anyway while recording");
    EXPECT_TRUE(QDir(session.unsavedFolder()).entryList({"*.mov"}, QDir::Files).isEmpty())
        << "the discarded recording is gone";
}

INSTANTIATE_TEST_SUITE_P(Desktop, QuitSession, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithTray" : "WithoutTray";
                         });

} // namespace
} // namespace ostrel::test
