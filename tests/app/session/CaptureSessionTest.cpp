// The capture flow of the real executable on a desktop like a user's
// (openbox and a tray, with and without xcompmgr), typed into from outside
// as a person does: a program the user minimized while the capture bar was
// up stays minimized when a display recording starts, out of the picture.

#include "OstrelSession.h"
#include "xdisplay/DesktopPrograms.h"
#include "xdisplay/XTestClient.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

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
    bool recording = false;
    for (QDeadlineTimer deadline(hangLimitMs()); !recording && !deadline.hasExpired(); QThread::msleep(100))
        recording = !QDir(session.unsavedFolder()).entryList({"*.mov"}, QDir::Files).isEmpty();
    ASSERT_TRUE(recording) << "the recording never started";
    ASSERT_TRUE(waitForNoWindow("^Ostrel selection$")) << "the overlay stays";

    // The focus was handed on before the recorder started; a manager that
    // restores the window does so at once, well within this.
    EXPECT_FALSE(pollUntil([&] { return driver.isViewable(terminal); }, 3000))
        << "the minimized terminal came back into the recording";
    driver.destroy(terminal);
}

INSTANTIATE_TEST_SUITE_P(Desktop, CaptureSession, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithCompositor" : "WithoutCompositor";
                         });

} // namespace
} // namespace ostrel::test
