// The capture flow of the real executable on a desktop like a user's
// (openbox and a tray, with and without xcompmgr), typed into from outside
// as a person does: a program the user minimized while the capture bar was
// up stays minimized when a display recording starts, out of the picture.

#include "OstrelSession.h"
#include "capture/TmpfsMount.h"
#include "common/BuildFolder.h"
#include "model/RecordingMetadata.h"
#include "xdisplay/ScreenImage.h"
#include "xdisplay/DesktopPrograms.h"
#include "xdisplay/XTestClient.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace ostrel::test {
namespace {

bool pollUntil(const std::function<bool()>& condition, int timeoutMs)
{
    for (QDeadlineTimer deadline(timeoutMs); !deadline.hasExpired(); QThread::msleep(50)) {
        if (condition())
            return true;
    }
    return condition();
}

class CaptureSession : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs the test display";
        desktop = std::make_unique<DesktopPrograms>(qEnvironmentVariable("DISPLAY").toStdString(),
                                                    DesktopOptions{.compositor = GetParam(), .tray = true});
        ASSERT_TRUE(desktop->ok()) << desktop->problem();
        ASSERT_EQ(desktop->compositorRunning(), GetParam());
    }

    std::unique_ptr<DesktopPrograms> desktop;
    OstrelSession session;
};

TEST_P(CaptureSession, ProgramMinimizedWhileTheBarIsUpStaysMinimizedAsADisplayRecordingStarts)
{
    session.addSettings({"permissionsPrimed=true", "recordingCountdown=0"});
    session.start();
    ASSERT_TRUE(waitForWindow("^Ostrel$")) << "the launcher shows";

    XTestClient driver;
    ASSERT_TRUE(driver.ok());
    const xcb_window_t terminal
        = driver.createWindow(QRect(200, 150, 520, 340), 0x2050c0, {.title = "Terminal", .receivesInput = true});
    ASSERT_TRUE(typeUntilShown(session, "^Ostrel$", "ctrl+n", "^Ostrel capture bar$")) << "the capture bar shows";

    // Back to the terminal, then away with it.
    driver.askWindowManager(terminal, "_NET_ACTIVE_WINDOW", 2);
    ASSERT_TRUE(pollUntil([&] { return driver.focused() == terminal; }, test::hangLimitMs()))
        << "the terminal never took the focus";
    driver.askWindowManager(terminal, "WM_CHANGE_STATE", 3);  // IconicState: its minimize button
    ASSERT_TRUE(pollUntil([&] { return !driver.isViewable(terminal); }, test::hangLimitMs()))
        << "the terminal never minimized";

    ASSERT_TRUE(typeUntilShown(session, "^Ostrel capture bar$", "ctrl+1", "^Ostrel selection$"))
        << "the display overlay shows";
    session.typeInto("^Ostrel selection$", "Return");
    ASSERT_TRUE(session.waitForRecordingMovie()) << "the recording never started";
    ASSERT_TRUE(waitForNoWindow("^Ostrel selection$")) << "the overlay stays";

    // The focus was handed on before the recorder started; a manager that
    // restores the window does so at once, well within this.
    EXPECT_FALSE(pollUntil([&] { return driver.isViewable(terminal); }, 3000))
        << "the minimized terminal came back into the recording";
    driver.destroy(terminal);
}

// The recordings' disk fills up during a recording: the recording stops at
// once, the user is told, and the recording opens in the editor with its
// metadata, which lists the microphone beside the movie.
TEST(FullDiskSession, RecordingStopsAtOnceTellsAndOpensWhatWasRecorded)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs the test display";
    DesktopPrograms desktop(qEnvironmentVariable("DISPLAY").toStdString(), DesktopOptions{.compositor = true, .tray = true});
    ASSERT_TRUE(desktop.ok()) << desktop.problem();
    OstrelSession session;
    const QString folder = session.unsavedFolder();
    TmpfsMount disk(folder, 48 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << "cannot mount a tmpfs here";

    session.addSettings({"permissionsPrimed=true", "recordingCountdown=0", "audioDeviceID=ostrel_microphone"});
    session.start();
    ASSERT_TRUE(waitForWindow("^Ostrel$")) << "the launcher shows";
    ASSERT_TRUE(typeUntilShown(session, "^Ostrel$", "ctrl+n", "^Ostrel capture bar$")) << "the capture bar shows";
    ASSERT_TRUE(typeUntilShown(session, "^Ostrel capture bar$", "ctrl+1", "^Ostrel selection$"));
    session.typeInto("^Ostrel selection$", "Return");
    const QDir dir(folder);
    QString movie;
    ASSERT_TRUE(pollUntil([&] {
        const QStringList movies = dir.entryList({"*.mov"}, QDir::Files);
        movie = movies.value(0);
        const QString microphone = QFileInfo(movie).completeBaseName() + " audio.m4a";
        return !movie.isEmpty() && QFileInfo(dir.filePath(movie)).size() > 8192
            && QFileInfo(dir.filePath(microphone)).size() > 8192;
    }, test::hangLimitMs())) << "the recording never wrote its movie and microphone";

    ASSERT_TRUE(disk.fill());

    EXPECT_TRUE(waitForWindow("^Recording stopped$", test::hangLimitMs())) << "the user is not told";
    const QString base = QFileInfo(movie).completeBaseName();
    EXPECT_TRUE(waitForWindow("^" + QString(base).replace(".", "\\.") + "$", test::hangLimitMs()))
        << "the recording does not open in the editor";
    EXPECT_TRUE(waitForNoWindow("^Ostrel capture bar$")) << "the bar goes on counting";
    XTestClient screen;
    saveScreen(screen, QStringLiteral("session-full-disk"));
    const auto meta = RecordingMetadata::read(dir.filePath(base + ".json"));
    ASSERT_TRUE(meta) << "no metadata: the tracks are not tied together";
    EXPECT_FALSE(meta->moves.empty());
    EXPECT_EQ(meta->audioFile, (base + " audio.m4a").toStdString());

    // The message stays in front of the editor that opened behind it until
    // it is answered, also once the user clicks into the editor.
    XTestClient driver;
    const QString editorTitle = "^" + QString(base).replace(".", "\\.") + "$";
    const auto messageInFront = [&] {
        const std::vector<xcb_window_t> stack = driver.stackedClients();
        const auto place = [&](const QString& title) {
            const xcb_window_t window = xcb_window_t(visibleWindows(title).value(0).toULong());
            return std::find(stack.begin(), stack.end(), window) - stack.begin();
        };
        const auto message = place("^Recording stopped$"), editor = place(editorTitle);
        return message < qsizetype(stack.size()) && editor < qsizetype(stack.size()) && message > editor;
    };
    EXPECT_TRUE(pollUntil(messageInFront, test::hangLimitMs())) << "the message went under the editor";
    const QString editor = visibleWindows(editorTitle).value(0);
    driver.click(driver.screenPosition(xcb_window_t(editor.toULong())) + QPoint(300, 400));
    driver.sync();
    EXPECT_FALSE(pollUntil([&] { return !messageInFront(); }, 2000)) << "a click into the editor hid the message";
    saveScreen(driver, QStringLiteral("session-full-disk-message"));
}

INSTANTIATE_TEST_SUITE_P(Desktop, CaptureSession, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithCompositor" : "WithoutCompositor";
                         });

} // namespace
} // namespace ostrel::test
