/*
 * Checks the preset sizes offered for resizing a window and the arithmetic that keeps a resized
 * window in view. One part picks the area of the screen a window belongs to, the other moves the
 * window's origin into such an area. The calls are static and take their screens as arguments, so
 * no real window or display is needed.
 */
#include "captureflow/WindowResizer.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(WindowResizer, PresetsAndLabels)
{
    EXPECT_EQ((WindowResizer::Preset{405, 720}.label()), QStringLiteral("405 \u00d7 720"));
    // This has to stop the test on failure, as the next check reads the second entry.
    ASSERT_EQ(WindowResizer::common().size(), 3u);
    EXPECT_EQ(WindowResizer::common()[1].label(), QStringLiteral("1920 \u00d7 1080"));
    QStringList titles;
    for (const auto& group : WindowResizer::groups())
        titles << group.title;
    EXPECT_EQ(titles, (QStringList{"16:9", "16:10", "4:3", "9:16", "Square"}));
}

TEST(WindowResizer, ClampingIntoTheVisibleArea)
{
    const QRect area(0, 0, 1920, 1040);
    struct Case {
        const char* what;
        QRect resized;
        QPoint expected;
    };
    // The origin gives way and the size is left alone: 1920 - 800 = 1120. For a window larger than
    // the area that sum is negative, and the top left corner wins.
    const std::vector<Case> cases = {
        {"stays inside", {100, 100, 800, 600}, {100, 100}},
        {"sticks out right", {1500, 100, 800, 600}, {1120, 100}},
        {"larger than the area", {1500, 100, 2560, 1440}, {0, 0}},
        {"sticks out left and top", {-50, -20, 800, 600}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowResizer::clampedOrigin(c.resized, area), c.expected) << c.what;
}

TEST(WindowResizer, TheFirstScreenTouchedGivesTheArea)
{
    const std::vector<QRect> screens = {QRect(0, 0, 1920, 1040), QRect(1920, 0, 2560, 1400)};
    // Mostly on the second screen, but touching the first: the first wins.
    EXPECT_EQ(WindowResizer::areaFor(QRect(1900, 100, 800, 600), screens, screens[0]), screens[0]);
    EXPECT_EQ(WindowResizer::areaFor(QRect(2000, 100, 800, 600), screens, screens[0]), screens[1]);
    // A window that touches none of the screens gets the fallback passed last; without screens or
    // a fallback there is no area.
    EXPECT_EQ(WindowResizer::areaFor(QRect(-5000, 0, 10, 10), screens, screens[0]), screens[0]);
    EXPECT_FALSE(WindowResizer::areaFor(QRect(0, 0, 10, 10), {}, std::nullopt));
}

} // namespace
} // namespace ostrel
