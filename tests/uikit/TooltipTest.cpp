/*
 * Checks where a tooltip is placed, which form its panel takes for a text, and when the controller
 * shows and hides it. Placement is tested as plain geometry, with made-up screens passed to
 * placeTooltip. The hover tests share the one TooltipController instance, so the fixture lends it
 * a hand-driven clock and a pointer position held in the test, and takes both back afterwards. A
 * hover runs as tooltip() to attach the text, enter() to begin, clock.advance() to bring the delay
 * or the watchdog due, and leave() to end. The last test renders the panel to pictures in both
 * themes.
 */
#include "uikit/GraphemeCount.h"
#include "uikit/KitClock.h"
#include "uikit/Theme.h"
#include "uikit/Tooltip.h"
#include "uikit/TooltipController.h"
#include "uikit/TooltipPanel.h"
#include "uikit/TooltipPlacement.h"

#include "UikitScreenshot.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

using namespace ostrel;

TEST(TooltipPlacement, BelowCentredFlippedAndClamped)
{
    // Each entry gives the whole screen, then the part of it a tooltip may cover. On the first
    // screen that part runs from y 30 to 770, and the panel also stays 4 px inside it, so its
    // bottom edge may reach 766.
    const QList<TooltipScreenArea> screens{
        {QRectF(0, 0, 1000, 800), QRectF(0, 30, 1000, 740)}, // a top bar and a bottom dock
        {QRectF(1000, 0, 800, 600), QRectF(1000, 0, 800, 600)},
    };
    const QSizeF panel(100, 30);
    // The usual place is centred under the anchor with 6 px between: for the first case x = 500 -
    // 50 = 450 and y = 120 + 6 = 126. The two fitting cases sit on either side of the limit: 730 +
    // 6 + 30 = 766 still fits, while an anchor one pixel lower would need 767 and so goes above,
    // at 701 - 6 - 30 = 665.
    struct Case {
        const char* what;
        QRectF anchor;
        // Comes on top of the fixed 6 px, on whichever side the panel lands; the flipped case
        // subtracts both.
        qreal gap;
        QPointF origin;
    } cases[] = {
        {"below, centred", QRectF(450, 100, 100, 20), 0, QPointF(450, 126)},
        {"extra gap", QRectF(450, 100, 100, 20), 4, QPointF(450, 130)},
        {"left edge: 4 px inside", QRectF(0, 100, 20, 20), 0, QPointF(4, 126)},
        {"right edge: 4 px inside", QRectF(990, 100, 10, 20), 0, QPointF(896, 126)},
        {"bottom edge: flipped above", QRectF(450, 740, 100, 20), 2, QPointF(450, 740 - 6 - 2 - 30)},
        {"exactly fits below", QRectF(450, 700, 100, 30), 0, QPointF(450, 736)},
        {"one pixel short: flipped", QRectF(450, 701, 100, 30), 0, QPointF(450, 701 - 36)},
        {"second screen's own area", QRectF(1790, 100, 10, 10), 0, QPointF(1696, 116)},
        {"on no screen: primary", QRectF(-500, 100, 10, 10), 0, QPointF(4, 116)},
    };
    // The last argument is the index of the primary screen, used for an anchor that lies on none
    // of them: there x would be -495 - 50 = -545 and is clamped to 4 on screens[0].
    for (const Case& c : cases) {
        EXPECT_EQ(placeTooltip(c.anchor, panel, c.gap, screens, 0), c.origin) << c.what;
    }
    // Wider than the area: the right clamp wins.
    EXPECT_EQ(placeTooltip(QRectF(400, 100, 10, 10), QSizeF(1200, 30), 0, screens, 0).x(), 1000 - 1200 - 4);
    // No screens at all: no clamping.
    EXPECT_EQ(placeTooltip(QRectF(0, 0, 10, 10), panel, 0, {}, -1), QPointF(-45, 16));
}

// A card hanging under the control (as under an editor tab) keeps the
// tooltip off it: above the control, else beside it where there is no room
// above, and where no place leaves it clear, the usual place.
TEST(TooltipPlacement, LeavesAKeptClearWindowVisible)
{
    const QList<TooltipScreenArea> screens{{QRectF(0, 0, 1000, 800), QRectF(0, 0, 1000, 800)}};
    const QSizeF panel(100, 30);
    // Covers x 400 to 630 and y 130 to 300, so it cuts into the usual place under a control at
    // (450, 100), which is x 408 to 508 and y 122 to 152.
    const QRectF card(400, 130, 230, 170);
    // The candidates are tried in the order below, above, right, left. With the anchor at y 20,
    // above would start at 20 - 36 = -16, off the screen; beside it the panel is centred on the
    // control's height, 28 - 15 = 13, and ends at 43, clear of the card at 50. To the right of x
    // 880 it would end at 902 + 100 = 1002, past the screen, so the left is taken.
    struct Case {
        const char* what;
        QRectF anchor;
        QList<QRectF> keepClear;
        QPointF origin;
    } cases[] = {
        {"nothing in the way: below", QRectF(450, 100, 16, 16), {QRectF(700, 0, 50, 50)}, QPointF(408, 122)},
        {"the card below: above", QRectF(450, 100, 16, 16), {card}, QPointF(408, 100 - 6 - 30)},
        {"no room above: to the right", QRectF(450, 20, 16, 16), {card.translated(0, -80)}, QPointF(472, 13)},
        {"no room to the right either: to the left", QRectF(880, 20, 16, 16), {QRectF(820, 50, 180, 170)},
         QPointF(880 - 6 - 100, 13)},
        {"no clear place: below as usual", QRectF(450, 20, 16, 16), {QRectF(0, 0, 1000, 800)}, QPointF(408, 42)},
    };
    for (const Case& c : cases) {
        const QPointF origin = placeTooltip(c.anchor, panel, 0, screens, 0, c.keepClear);
        EXPECT_EQ(origin, c.origin) << c.what;
    }
}

TEST(TooltipPanel, FormChosenByUserPerceivedCharacters)
{
    // The two lengths on either side of the limit: 44 characters still take the short form, 45 the
    // long one.
    const QString fortyFour(44, QLatin1Char('a'));
    const QString fortyFive(45, QLatin1Char('a'));
    EXPECT_FALSE(TooltipPanel::isLongText(fortyFour));
    EXPECT_TRUE(TooltipPanel::isLongText(fortyFive));
    // 44 accented letters written as letter + combining accent are 88 UTF-16
    // units but still 44 characters.
    QString accented;
    for (int i = 0; i < 44; ++i)
        accented += QStringLiteral("e\u0301");
    EXPECT_EQ(graphemeCount(accented), 44);
    EXPECT_FALSE(TooltipPanel::isLongText(accented));
    // Two code points and four UTF-16 units that make up one character.
    EXPECT_EQ(graphemeCount(QStringLiteral("\U0001F1E9\U0001F1EA")), 1); // a flag

    TooltipPanel panel;
    panel.setContent(fortyFour, QStringLiteral("Ctrl+S"));
    EXPECT_TRUE(panel.showsShortcut());
    const int withShortcut = panel.width();
    panel.setContent(fortyFour, QString());
    EXPECT_FALSE(panel.showsShortcut()) << "an empty shortcut shows nothing";
    EXPECT_LT(panel.width(), withShortcut);
    // A missing shortcut and an empty one must measure the same, and the static panelSize must
    // agree with the width the widget really takes.
    panel.setContent(fortyFour, std::nullopt);
    EXPECT_EQ(panel.width(), TooltipPanel::panelSize(fortyFour, QString()).toSize().width());
    // At 76 characters this takes the long form, which drops the shortcut even though one is
    // given. The unbroken run of 60 letters must not push the panel past its greatest width.
    panel.setContent(QString(60, QLatin1Char('w')) + QStringLiteral(" words wrap here"), QStringLiteral("Ctrl+S"));
    EXPECT_TRUE(panel.isLongForm());
    EXPECT_FALSE(panel.showsShortcut());
    EXPECT_LE(panel.width(), int(TooltipPanel::kLongWidth + 2 * 10 + 2 * TooltipPanel::kMargin));
}

namespace {

// A window with two controls, hovered by sending the events a pointer would.
class TooltipHover : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The controller outlives each test, so both of these have to be in place before the first
        // enter(); from then on time moves just when a test advances the clock.
        controller().setClock(&clock);
        controller().setPointerSource([this] { return pointer; });
        window.resize(500, 200);
        first = new QWidget(&window);
        first->setGeometry(200, 20, 40, 30);
        second = new QWidget(&window);
        second->setGeometry(300, 20, 40, 30);
        window.show();
    }
    void TearDown() override
    {
        // Ends the hover while the test's clock is still the controller's. The clock and the
        // captured `this` die with the fixture, so neither may stay behind in the shared
        // controller.
        controller().cancelAndHide();
        controller().setClock(nullptr);
        controller().setPointerSource({});
    }
    static TooltipController& controller() { return TooltipController::instance(); }

    void enter(QWidget* control)
    {
        // Set before the event goes out, since the controller may ask for the pointer as soon as
        // it handles the enter; the control's centre keeps the watchdog content.
        pointer = control->mapToGlobal(control->rect().center());
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(pointer));
        QApplication::sendEvent(control, &event);
    }
    void leave(QWidget* control)
    {
        // `pointer` stays over the control, so it is the event alone that ends the hover here.
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(control, &event);
    }

    ManualKitClock clock;
    QPoint pointer;
    QWidget window;
    QWidget* first = nullptr;
    QWidget* second = nullptr;
};

} // namespace

TEST_F(TooltipHover, DelayShowsAfterItsTimeAndNotAfterLeaving)
{
    tooltip(first, "Record", QStringLiteral("Ctrl+R"), 0, 0.5);
    enter(first);
    EXPECT_TRUE(controller().isPending());
    // The delay is given in seconds, the clock in milliseconds: 0.5 is due at 500, so at 499
    // nothing may show yet.
    clock.advance(499);
    EXPECT_FALSE(controller().isShown());
    clock.advance(1);
    ASSERT_TRUE(controller().isShown());
    EXPECT_EQ(controller().shownText(), "Record");
    // Below the control, centred, the bubble 12 px under it.
    const QRect anchor(first->mapToGlobal(QPoint(0, 0)), first->size());
    // QRect::bottom() is the last row inside the control, hence the + 1 to reach the edge before
    // the 6 px distance.
    EXPECT_EQ(controller().panel()->y(), anchor.bottom() + 1 + 6);
    EXPECT_NEAR(controller().panel()->geometry().center().x(), anchor.center().x(), 1);
    leave(first);
    EXPECT_FALSE(controller().isShown());

    enter(first);
    clock.advance(300);
    leave(first);
    clock.advance(1000);
    EXPECT_FALSE(controller().isShown()) << "left before the delay";
    // The wait must be cancelled by the leave, not merely ignored when it comes due.
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(TooltipHover, ZeroDelayEmptyTextAndSwitchingControls)
{
    // With no delay a tooltip would show within enter(), so the empty text is what holds it back.
    tooltip(first, "", std::nullopt, 0, 0);
    enter(first);
    EXPECT_FALSE(controller().isShown()) << "empty text shows nothing";
    leave(first);

    tooltip(first, "First", std::nullopt, 0, 0.5);
    tooltip(second, "Second", std::nullopt, 4, 0);
    enter(first);
    clock.advance(200);
    leave(first);
    enter(second);
    EXPECT_TRUE(controller().isShown()) << "no delay: shown within the hover";
    EXPECT_EQ(controller().shownText(), "Second");
    // Goes well past the 500 ms the first control asked for, of which 200 had run: its abandoned
    // wait must not replace the second control's text.
    clock.advance(1000);
    EXPECT_EQ(controller().shownText(), "Second");
    const QRect anchor(second->mapToGlobal(QPoint(0, 0)), second->size());
    EXPECT_EQ(controller().panel()->y(), anchor.bottom() + 1 + 6 + 4);
}

TEST_F(TooltipHover, TextChangeWhileHoveringUpdatesAtOnce)
{
    TooltipAttachment* attachment = tooltip(first, "Mute", std::nullopt, 0, 0.5);
    enter(first);
    clock.advance(500);
    attachment->setText("Unmute");
    EXPECT_EQ(controller().shownText(), "Unmute");
    leave(first);
    // The attachment outlives the hover, and a new text on a control no longer hovered must not
    // bring the tooltip back.
    attachment->setText("Mute");
    EXPECT_FALSE(controller().isShown());
}

TEST_F(TooltipHover, WatchdogHidesWhenTheLeaveWasMissed)
{
    tooltip(first, "Crop", std::nullopt, 0, 0);
    // No leave follows in this test; the controller can learn that the pointer has gone only by
    // asking the pointer source at each watchdog interval.
    enter(first);
    ASSERT_TRUE(controller().isShown());
    const QRect anchor(first->mapToGlobal(QPoint(0, 0)), first->size());
    pointer = anchor.topRight() + QPoint(2, 0); // within the 2 px allowance
    clock.advance(TooltipController::kWatchdogIntervalMs);
    EXPECT_TRUE(controller().isShown());
    pointer = anchor.topRight() + QPoint(4, 0);
    // The pointer is already too far away, but that goes unnoticed until the next check, one full
    // interval after the last.
    clock.advance(TooltipController::kWatchdogIntervalMs - 1);
    EXPECT_TRUE(controller().isShown());
    clock.advance(1);
    EXPECT_FALSE(controller().isShown());
    EXPECT_EQ(clock.pendingCount(), 0) << "the watchdog stops with the tooltip";
}

TEST_F(TooltipHover, RemovedControlTakesItsTooltip)
{
    tooltip(first, "Delete", std::nullopt, 0, 0);
    enter(first);
    ASSERT_TRUE(controller().isShown());
    delete first;
    // The fixture still holds this pointer, and the window no longer owns the deleted control.
    first = nullptr;
    EXPECT_FALSE(controller().isShown());
}

// The control's window losing the pointer or the keyboard, or another
// window opening, ends the tooltip even when the control saw no leave.
TEST_F(TooltipHover, WindowLosingPointerOrKeyboardOrAnotherWindowOpeningHides)
{
    tooltip(first, "Annotation", std::nullopt, 0, 0);
    for (QEvent::Type type : {QEvent::Leave, QEvent::WindowDeactivate}) {
        enter(first);
        ASSERT_TRUE(controller().isShown());
        QEvent event(type);
        // Sent to the window and not to the control, which therefore sees no leave of its own.
        QApplication::sendEvent(&window, &event);
        EXPECT_FALSE(controller().isShown()) << "after event " << type;
        // Closes the hover on the control's side too, so the next round starts with a fresh enter.
        leave(first);
    }

    enter(first);
    ASSERT_TRUE(controller().isShown());
    QWidget other;
    other.resize(100, 100);
    other.show();
    EXPECT_FALSE(controller().isShown()) << "after another window opened";
    // A choice made in that window renames the control under it (a menu's
    // device picked): the tooltip stays away.
    tooltip(first, "Camera: Built-in", std::nullopt, 0, 0);
    EXPECT_FALSE(controller().isShown()) << "after the control was renamed under another window";
    leave(first);

    // A delayed one is not shown either.
    tooltip(first, "Annotation", std::nullopt, 0, 0.5);
    enter(first);
    // The other window is already open when this hover starts; hiding and showing it makes it open
    // again while the 500 ms are still running.
    other.hide();
    other.show();
    clock.advance(500);
    EXPECT_FALSE(controller().isShown());
}

TEST_F(TooltipHover, PanelNeverTakesFocusOrInput)
{
    tooltip(first, "Settings", QStringLiteral("Ctrl+,"), 0, 0);
    enter(first);
    TooltipPanel* panel = controller().panel();
    ASSERT_NE(panel, nullptr);
    // Pointer events pass through to what lies beneath, so a panel under the pointer does not take
    // the hover from its control.
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    // Activating the panel would deactivate the control's window, which itself hides the tooltip.
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_NE(QApplication::activeWindow(), panel);
}

TEST(TooltipPanelLook, Screenshots)
{
    struct Shot {
        const char* name;
        QString text;
        std::optional<QString> shortcut;
    } shots[] = {
        {"tooltip-short", QStringLiteral("Pick color from screen"), std::nullopt},
        {"tooltip-shortcut", QStringLiteral("Undo"), QStringLiteral("Ctrl+Z")},
        {"tooltip-long",
         QStringLiteral("Records the microphone together with the screen; pick a device in the menu."),
         QStringLiteral("Ctrl+M")},
    };
    // The long text comes with a shortcut to picture the form that leaves it out. Files are named
    // after shot and theme, as in tooltip-short-dark.png.
    for (const Shot& shot : shots) {
        for (bool dark : {true, false}) {
            // Set before the panel is made and the background read, so that both belong to the
            // same theme.
            Theme::setManualDark(dark);
            TooltipPanel panel;
            panel.setContent(shot.text, shot.shortcut);
            EXPECT_TRUE(test::saveUikitScreenshot(&panel, QString::fromLatin1(shot.name) + (dark ? "-dark" : "-light"),
                                                  Theme::windowBackground()));
        }
    }
    // The theme setting is shared by the whole program, and the loop's last round left it light.
    Theme::setManualDark(true);
}
