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

#include <cstdlib>
#include <functional>

namespace ostrel::test {
namespace {

bool isViewable(XTestClient& client, xcb_window_t window)
{
    auto* reply = xcb_get_window_attributes_reply(client.connection(),
                                                  xcb_get_window_attributes(client.connection(), window), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

// Asks the window manager about a window, as a pager or the window's own
// title bar button would (ICCCM and EWMH client messages to the root).
void askManager(XTestClient& client, xcb_window_t window, const char* type, uint32_t first)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = client.atom(type);
    message.data.data32[0] = first;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(client.connection(), 0, client.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    client.sync();
}

bool pollUntil(const std::function<bool()>& condition, int timeoutMs)
{
    for (QDeadlineTimer deadline(timeoutMs); !deadline.hasExpired(); QThread::msleep(50)) {
        if (condition())
            return true;
    }
    return condition();
}

// Types keys into a window until the window they bring shows (a window
// manager may hand the keyboard over a moment after xdotool gave it).
bool typeUntilShown(OstrelSession& session, const QString& into, const QString& keys, const QString& shown)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        session.typeInto(into, keys);
        if (waitForWindow(shown, 6000))
            return true;
    }
    return false;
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
    askManager(driver, terminal, "_NET_ACTIVE_WINDOW", 2);
    ASSERT_TRUE(pollUntil([&] { return driver.focused() == terminal; }, 10000)) << "the terminal never took the focus";
    askManager(driver, terminal, "WM_CHANGE_STATE", 3);  // IconicState: its minimize button
    ASSERT_TRUE(pollUntil([&] { return !isViewable(driver, terminal); }, 10000)) << "the terminal never minimized";

    ASSERT_TRUE(typeUntilShown(session, "^Ostrel capture bar$", "ctrl+1", "^Ostrel selection$"))
        << "the display overlay shows";
    session.typeInto("^Ostrel selection$", "Return");
    bool recording = false;
    for (QDeadlineTimer deadline(60000); !recording && !deadline.hasExpired(); QThread::msleep(100))
        recording = !QDir(session.unsavedFolder()).entryList({"*.mov"}, QDir::Files).isEmpty();
    ASSERT_TRUE(recording) << "the recording never started";
    ASSERT_TRUE(waitForNoWindow("^Ostrel selection$")) << "the overlay stays";

    // The focus was handed on before the recorder started; a manager that
    // restores the window does so at once, well within this.
    EXPECT_FALSE(pollUntil([&] { return isViewable(driver, terminal); }, 3000))
        << "the minimized terminal came back into the recording";
    driver.destroy(terminal);
}

INSTANTIATE_TEST_SUITE_P(Desktop, CaptureSession, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithCompositor" : "WithoutCompositor";
                         });

} // namespace
} // namespace ostrel::test
