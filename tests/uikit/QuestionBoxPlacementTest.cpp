/*
 * Shows question boxes on the primary screen and compares their frames with an area they were told
 * to keep clear. Four areas, one at each edge of the usable screen, come with a check for the side
 * on which the box must stand; two further checks, no overlap and nothing off the screen, apply to
 * all four. A last pair of boxes compares the position when the area fills the screen with the
 * position when no area is set.
 */
#include "uikit/QuestionBox.h"

#include "common/EventLoopWait.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace ostrel;

namespace {

// A question that must leave a window uncovered stands above it, or below,
// or beside it, wherever that window is on the screen, and never over it;
// with no room anywhere it stands where it otherwise would.
TEST(QuestionBoxPlacement, StandsClearOfTheWindowItKeepsInView)
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* where;
        QRect area;
        std::function<bool(const QRect& box, const QRect& area)> placed;
    };
    const int centreX = room.center().x();
    // QRect's right() and bottom() are the last pixels inside, so a column 150 wide that starts at
    // right() - 149 ends exactly at the screen's edge. The columns take the full height, which
    // leaves no room above or below them.
    const std::vector<Case> cases = {
        {"a bar at the bottom", QRect(centreX - 120, room.bottom() - 80, 240, 66),
         [](const QRect& box, const QRect& area) {
             // Centres are whole pixels, so an odd and an even width can differ by one even when
             // the box is centred.
             return box.bottom() < area.top() && std::abs(box.center().x() - area.center().x()) <= 1;
         }},
        {"a bar at the top", QRect(centreX - 120, room.top() + 10, 240, 66),
         [](const QRect& box, const QRect& area) { return box.top() > area.bottom(); }},
        {"a column on the left", QRect(room.left(), room.top(), 150, room.height()),
         [](const QRect& box, const QRect& area) { return box.left() > area.right(); }},
        {"a column on the right", QRect(room.right() - 149, room.top(), 150, room.height()),
         [](const QRect& box, const QRect& area) { return box.right() < area.left(); }},
    };
    for (const Case& c : cases) {
        QuestionBox box(nullptr, QStringLiteral("A recording is in progress"),
                        QStringLiteral("Quitting now discards the recording."));
        box.addAnswer(QStringLiteral("Cancel"), QuestionBox::Answer::Cancel);
        box.setModal(false);
        // The area is set before show(), so it is known when the box is placed.
        box.keepClearOf(c.area);
        box.show();
        ASSERT_TRUE(test::waitUntil([&] { return box.isVisible(); })) << c.where;
        const QRect placed = box.frameGeometry();
        EXPECT_FALSE(placed.intersects(c.area)) << c.where;
        EXPECT_TRUE(room.contains(placed)) << c.where;
        EXPECT_TRUE(c.placed(placed, c.area)) << c.where;
    }

    // Nowhere to go: where the box would stand without the area.
    QuestionBox plain(nullptr, QStringLiteral("A recording is in progress"));
    // Both boxes get the same title and answer and so the same size; comparing their frames then
    // compares their positions.
    plain.addAnswer(QStringLiteral("Cancel"), QuestionBox::Answer::Cancel);
    plain.setModal(false);
    plain.show();
    QuestionBox crowded(nullptr, QStringLiteral("A recording is in progress"));
    crowded.addAnswer(QStringLiteral("Cancel"), QuestionBox::Answer::Cancel);
    crowded.setModal(false);
    crowded.keepClearOf(room);
    crowded.show();
    ASSERT_TRUE(test::waitUntil([&] { return plain.isVisible() && crowded.isVisible(); }));
    EXPECT_EQ(crowded.frameGeometry(), plain.frameGeometry());
}

} // namespace
