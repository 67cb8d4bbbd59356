// The tracker on a private Xvfb driven through XTest: what the test does with
// the pointer, buttons and keys comes back as moves, clicks, keys and shapes.

#include "xdisplay/PrivateXvfb.h"

#include "capture/CursorTracker.h"
#include "common/TempDir.h"
#include "platform/desktop/DebugDiag.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace ostrel;
using ostrel::test::PrivateXvfb;
namespace xkey = ostrel::test::xkey;

namespace {

class CursorTrackerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(xvfb.ok()) << xvfb.problem(); }
    PrivateXvfb xvfb{800, 600};
    CursorTracker tracker;
};

TEST_F(CursorTrackerTest, RecordsWhatTheUserDid)
{
    const auto handWindow = xvfb.createWindow({600, 400, 100, 100}, 0x00ff00);
    xvfb.setCursor(handWindow, 58);
    xvfb.moveTo({50, 50});
    test::TempDir logFolder;
    const QString log = logFolder.file(QStringLiteral("diag.log"));
    DebugDiag::setTestOverride(DebugDiag::TestOverride {log, {"ostrel", "--diag"}});
    QElapsedTimer tracking;
    tracking.start();
    tracker.begin(QRectF(100, 100, 400, 300));
    test::sleepMs(100);
    xvfb.moveTo({300, 250});
    test::sleepMs(100);
    xvfb.click(1);
    test::sleepMs(50);
    xvfb.click(3);
    test::sleepMs(100);
    xvfb.keyDown(xkey::ControlLeft);
    xvfb.tap(xkey::S);
    xvfb.keyUp(xkey::ControlLeft);
    test::sleepMs(100);
    xvfb.tap(xkey::A);     // typed quickly before Escape: dropped
    xvfb.tap(xkey::Escape);
    test::sleepMs(100);
    xvfb.moveTo({650, 450});    // over the hand cursor
    test::sleepMs(150);
    xvfb.moveTo({0, 590});      // back to the root's cursor, outside the area
    test::sleepMs(150);
    const auto result = tracker.end();
    const double trackedSeconds = tracking.nsecsElapsed() / 1e9;
    QCoreApplication::processEvents(); // the log's lines reach the main thread
    DebugDiag::setTestOverride(std::nullopt);
    // S, A and Escape were pressed; Control alone is no key press.
    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(logFile.readAll()).contains(QStringLiteral("keys: raw=3 kept=2\n")));

    // Samples on a clock, not one per event: more than the few moves and
    // clicks made, and at most 60 a second (a loaded machine may take fewer).
    EXPECT_GT(result.moves.size(), 10u);
    EXPECT_LE(double(result.moves.size()), trackedSeconds * 60 + 2);
    for (size_t i = 1; i < result.moves.size(); ++i)
        EXPECT_GE(result.moves[i].t, result.moves[i - 1].t);
    const bool sawCentre = std::any_of(result.moves.begin(), result.moves.end(),
                                       [](const Move& m) { return m.x == 0.5 && m.y == 0.5; });
    EXPECT_TRUE(sawCentre);
    EXPECT_DOUBLE_EQ(result.moves.back().x, -0.25);  // not clamped
    EXPECT_NEAR(result.moves.back().y, 490.0 / 300.0, 1e-9);

    ASSERT_EQ(result.clicks.size(), 2u);
    EXPECT_EQ(result.clicks[0].button, "left");
    EXPECT_DOUBLE_EQ(result.clicks[0].x, 0.5);
    EXPECT_DOUBLE_EQ(result.clicks[0].y, 0.5);
    EXPECT_EQ(result.clicks[1].button, "right");
    EXPECT_LT(result.clicks[0].t, result.clicks[1].t);

    ASSERT_EQ(result.keys.size(), 2u);
    EXPECT_EQ(result.keys[0].s, "Ctrl+S");
    EXPECT_FALSE(result.keys[0].simple);
    EXPECT_EQ(result.keys[1].s, "Esc");
    EXPECT_EQ(result.keys[1].simple, true);

    // Root cursor, hand, root cursor again: two shapes, three changes.
    ASSERT_EQ(result.cursorShapes.size(), 2u);
    ASSERT_EQ(result.cursorShapeFrames.size(), 3u);
    EXPECT_EQ(result.cursorShapeFrames[0].i, 0);
    EXPECT_EQ(result.cursorShapeFrames[1].i, 1);
    EXPECT_EQ(result.cursorShapeFrames[2].i, 0);
    for (const auto& shape : result.cursorShapes) {
        const QImage image = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(shape.png)), "PNG");
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), shape.w);
        EXPECT_EQ(image.height(), shape.h);
        EXPECT_LE(shape.hotX, shape.w);
    }

    EXPECT_EQ(tracker.end(), result) << "a second end returns the same lists";
    tracker.begin(QRectF(0, 0, 800, 600));
    const auto fresh = tracker.end();
    EXPECT_TRUE(fresh.clicks.empty());
    EXPECT_TRUE(fresh.keys.empty());
    EXPECT_LE(fresh.moves.size(), 3u);
    EXPECT_EQ(fresh.cursorShapeFrames.size(), 1u);  // the shape at the start
}

TEST_F(CursorTrackerTest, LeavesOutInputToOurOwnWindows)
{
    const auto own = xvfb.createWindow({0, 0, 200, 200}, 0xff0000, {.pid = uint32_t(::getpid())});
    tracker.begin(QRectF(0, 0, 800, 600));
    xvfb.moveTo({100, 100});
    test::sleepMs(50);
    xvfb.click(1);  // on the capture bar, say
    xcb_set_input_focus(xvfb.connection(), XCB_INPUT_FOCUS_PARENT, own, XCB_CURRENT_TIME);
    xvfb.tap(xkey::Return);
    test::sleepMs(50);
    xcb_set_input_focus(xvfb.connection(), XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    xvfb.moveTo({400, 400});
    test::sleepMs(50);
    xvfb.click(1);
    xvfb.tap(xkey::F1);
    test::sleepMs(100);
    const auto result = tracker.end();
    ASSERT_EQ(result.clicks.size(), 1u);
    EXPECT_DOUBLE_EQ(result.clicks[0].x, 0.5);
    ASSERT_EQ(result.keys.size(), 1u);
    EXPECT_EQ(result.keys[0].s, "F1");
}

// The global stop key ends the recording; it is not something the viewer did
// in the recorded program. The same key with another modifier is an ordinary
// combination and stays.
TEST_F(CursorTrackerTest, LeavesOutTheGlobalStopKey)
{
    tracker.begin(QRectF(0, 0, 800, 600));
    auto chord = [&](std::initializer_list<uint8_t> modifiers) {
        for (uint8_t modifier : modifiers)
            xvfb.keyDown(modifier);
        xvfb.tap(xkey::Escape);
        for (uint8_t modifier : modifiers)
            xvfb.keyUp(modifier);
    };
    chord({xkey::ControlLeft, xkey::SuperLeft, xkey::ShiftLeft});
    chord({xkey::ControlLeft, xkey::SuperLeft});
    chord({xkey::ControlLeft});
    chord({xkey::ControlLeft, xkey::SuperLeft});
    const auto result = tracker.end();
    std::vector<std::string> texts;
    for (const auto& key : result.keys)
        texts.push_back(key.s);
    EXPECT_EQ(texts, (std::vector<std::string>{"Ctrl+Shift+Super+Esc", "Ctrl+Esc"}));
}

TEST_F(CursorTrackerTest, AnAreaWithoutSizeGivesZeroPositions)
{
    EXPECT_EQ(CursorTracker::normalized({300, 200}, QRectF(10, 10, 0, 100)), QPointF(0, 0));
    EXPECT_EQ(CursorTracker::normalized({1000, 700}, QRectF(0, 100, 1000, 600)), QPointF(1, 1));
    EXPECT_EQ(CursorTracker::normalized({-100, 100}, QRectF(0, 100, 1000, 600)), QPointF(-0.1, 0));
}

} // namespace
