// Ostrel as a person meets it, on the test display: start the real
// executable and see the launcher (what an export killed with the last run
// left gone); open a project with a second launch and
// see the first instance show it while the second exits; quit with Ctrl+Q
// through the guard and find nothing left running.

#include "OstrelSession.h"
#include "common/BuildFolder.h"
#include "common/TempDir.h"
#include "xdisplay/XTestClient.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>


namespace {

using ostrel::test::TempDir;
using ostrel::test::XTestClient;
using ostrel::test::runningOstrels;
using ostrel::test::typeUntilEnded;
using ostrel::test::visibleWindows;
using ostrel::test::waitForWindow;
using ostrel::test::xdotool;

TEST(AppSessionTest, SecondLaunchOpensTheProjectInTheFirstAndQuitLeavesNothing)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs the test display";
    TempDir dir;
    const QString package = dir.file("Demo.ostrel");
    QDir().mkpath(package);
    QFile video(package + "/video.mov");
    ASSERT_TRUE(video.open(QIODevice::WriteOnly));
    // No stored state: a package whose state cannot be read would (rightly)
    // greet the user with an alert first.

    // A runtime folder of its own, so no other Ostrel answers this one.
    const QString runtime = dir.file("runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime);
    environment.remove("QT_QPA_PLATFORM");

    // What an export killed with an earlier run left beside its destination,
    // and the entry the export listed it under.
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString leftover = dir.write(uuid + ".mp4", "half a movie");
    const QString list = qEnvironmentVariable("XDG_DATA_HOME") + "/Ostrel/Exports in progress";
    ASSERT_TRUE(QDir().mkpath(list));
    QFile entry(list + "/" + uuid);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write(QFile::encodeName(leftover));
    entry.close();

    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(ostrel::test::builtOstrel(), {});
    ASSERT_TRUE(first.waitForStarted());
    EXPECT_TRUE(waitForWindow("^Ostrel$")) << "the launcher shows";
    EXPECT_FALSE(QFile::exists(leftover)) << "the start removes what a killed export left";
    EXPECT_FALSE(QFile::exists(entry.fileName()));

    QProcess second;
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(ostrel::test::builtOstrel(), {package});
    ASSERT_TRUE(second.waitForFinished(ostrel::test::hangLimitMs()));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitForWindow("^Demo$")) << "the first instance opened a tab for the project";
    EXPECT_EQ(first.state(), QProcess::Running);

    EXPECT_TRUE(typeUntilEnded(first, "^Demo$", "ctrl+q")) << "Ctrl+Q quits through the guard (nothing unsaved)";
    EXPECT_EQ(first.exitCode(), 0);
    if (first.state() != QProcess::NotRunning) {
        first.kill();
        first.waitForFinished();
    }
    EXPECT_EQ(runningOstrels(), 0);
}

// The main road: "New recording" from the launcher, the capture bar, a
// display picked on the overlay, the recording stopped with the global key
// as soon as it has taken it, and the recording in an editor tab.
TEST(AppSessionTest, NewRecordingEndsInAnEditorTab)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs the test display";
    TempDir dir;
    const QString runtime = dir.file("runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime);
    environment.remove("QT_QPA_PLATFORM");

    // The permissions were shown once already: "New recording" opens the bar.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Ostrel";
    QDir().mkpath(config);
    QFile settings(config + "/Ostrel.ini");
    ASSERT_TRUE(settings.open(QIODevice::Append));
    settings.write("[General]\npermissionsPrimed=true\n");
    settings.close();

    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(ostrel::test::builtOstrel(), {});
    ASSERT_TRUE(app.waitForStarted());
    ASSERT_TRUE(waitForWindow("^Ostrel$")) << "the launcher shows";
    const QString launcher = visibleWindows("^Ostrel$").value(0);
    xdotool({"windowfocus", "--sync", launcher});
    xdotool({"key", "--clearmodifiers", "ctrl+n"});
    ASSERT_TRUE(waitForWindow("^Ostrel capture bar$")) << "the capture bar shows";
    const QString bar = visibleWindows("^Ostrel capture bar$").value(0);
    xdotool({"windowfocus", "--sync", bar});
    xdotool({"key", "--clearmodifiers", "ctrl+1"});
    ASSERT_TRUE(waitForWindow("^Ostrel selection$")) << "the display overlay shows";
    xdotool({"mousemove", "--sync", "700", "500"});
    xdotool({"click", "1"});
    // Until the recording has taken the stop key, a press of it reaches the
    // window that has the keyboard: a small one of ours, out of the way.
    XTestClient driver;
    ASSERT_TRUE(driver.ok());
    const xcb_window_t typing = driver.createWindow({0, 0, 40, 40}, 0x303030, {.receivesInput = true});
    // A press that did not reach our window was taken by the recording, or
    // went to a window of the app that took the focus just before it: the
    // editor tab showing up tells which, and the key is pressed again
    // until it does.
    bool opened = false;
    for (QDeadlineTimer deadline(ostrel::test::hangLimitMs()); !opened && !deadline.hasExpired();) {
        driver.focus(typing);
        driver.pressStopKey();
        const bool reachedUs = driver.receivedKeyPress(typing, ostrel::test::xkey::Escape);
        opened = waitForWindow("^Ostrel 20.*$", reachedUs ? 100 : 15000);
    }
    EXPECT_TRUE(opened) << "the recording takes the stop key and opens in an editor tab";

    app.kill();
    app.waitForFinished();
}

} // namespace
