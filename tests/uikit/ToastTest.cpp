/*
 * Checks the toast host that lies over an editor widget: which message and icon it shows, when it
 * hides and that it lets the mouse through. Toasts come in through Toast::show() or as signals
 * from the shared AppNotifications object, and the host reacts to both. The hide delay runs on a
 * manual clock, so a test moves time forward itself, while the fade-in is waited for in real time.
 */
#include "uikit/KitClock.h"
#include "uikit/Theme.h"
#include "uikit/Toast.h"
#include "uikit/ToastHost.h"

#include "platform/desktop/AppNotifications.h"

#include "UikitScreenshot.h"
#include "common/EventLoopWait.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>


#include <gtest/gtest.h>

using namespace ostrel;

namespace {

class ToastTest : public ::testing::Test {
protected:
    ToastTest() : host(&editor)
    {
        editor.resize(480, 200);
        host.setClock(&clock);
        editor.show();
    }
    // Must stay above host: members are built in this order, and host is built from the editor's
    // address. Destruction runs the other way, so host goes first.
    QWidget editor;
    ToastHost host;
    ManualKitClock clock;
};

} // namespace

TEST_F(ToastTest, ShowsNewestAndHidesAfterTheLatest)
{
    EXPECT_FALSE(host.message());
    Toast::show("Project saved", "checkmark.circle.fill");
    EXPECT_EQ(host.message(), std::optional<QString>("Project saved"));
    EXPECT_EQ(host.icon(), "checkmark.circle.fill");
    EXPECT_EQ(host.geometry(), editor.rect()) << "covers the editor";

    clock.advance(1000);
    Toast::show("Export cancelled", "xmark.circle.fill");
    EXPECT_EQ(host.message(), std::optional<QString>("Export cancelled"));
    EXPECT_EQ(host.icon(), "xmark.circle.fill");
    // The second toast came at 1000 ms and lasts 2200 ms. This step ends at 3199 ms, past the
    // first toast's end at 2200 and 1 ms before the second's at 3200.
    clock.advance(2199);
    EXPECT_TRUE(host.message()) << "the first timer never hides the second toast";
    clock.advance(1);
    EXPECT_FALSE(host.message());
    // No timer is left over from the first toast either.
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(ToastTest, BadNotificationsChangeNothingAndIconFallsBack)
{
    Toast::show("Exported", "xmark.circle.fill");
    // No content, an icon without a message, and a message that is not text: all three must leave
    // the current toast alone.
    emit AppNotifications::instance().ostrelToast({});
    emit AppNotifications::instance().ostrelToast({{"icon", "bolt.fill"}});
    emit AppNotifications::instance().ostrelToast({{"message", 42}, {"icon", "bolt.fill"}});
    EXPECT_EQ(host.message(), std::optional<QString>("Exported"));
    EXPECT_EQ(host.icon(), "xmark.circle.fill") << "a notification without a message leaves the icon too";

    emit AppNotifications::instance().ostrelToast({{"message", "Saved"}});
    EXPECT_EQ(host.icon(), "checkmark.circle.fill");
    emit AppNotifications::instance().ostrelToast({{"message", "Saved"}, {"icon", 7}});
    EXPECT_EQ(host.icon(), "checkmark.circle.fill");
}

TEST_F(ToastTest, ClicksPassThroughToTheEditor)
{
    auto* button = new QPushButton("Below", &editor);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    Toast::show("Project saved", "checkmark.circle.fill");
    button->setGeometry(host.toastRect().toRect());
    button->show();
    // Puts the host above the button. childAt() skips widgets that are transparent for mouse
    // events, so it must still find the button beneath.
    host.raise();
    const QPoint centre = host.toastRect().center().toPoint();
    EXPECT_TRUE(host.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(editor.childAt(centre), button);
    EXPECT_EQ(host.focusPolicy(), Qt::NoFocus);
}

TEST_F(ToastTest, ScreenshotsInBothThemes)
{
    for (bool dark : {true, false}) {
        Theme::setManualDark(dark);
        Toast::show("Project saved", "checkmark.circle.fill");
        ASSERT_TRUE(test::waitUntil([&] { return host.presence() >= 1; }));
        EXPECT_TRUE(test::saveUikitScreenshot(&editor, dark ? "toast-dark" : "toast-light", Theme::windowBackground()));
    }
    // The theme is shared by the whole process and this fixture does not reset it.
    Theme::setManualDark(true);
}
