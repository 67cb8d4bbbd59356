/*
 * These tests click a segmented control and a dropdown in a real window and check the selection,
 * the signal sent and the look. Both controls work with values, not positions, so a value may be
 * unknown or appear twice. Where movement matters, the animation clock is set by hand and the pill
 * is read at chosen moments. The dropdown's rows live in a popup that must be open, and exposed,
 * before they can be clicked or drawn.
 */
#include "ControlShots.h"
#include "TestWindow.h"

#include "uikit/EasingGlyph.h"
#include "uikit/FDropdown.h"
#include "uikit/FSegmented.h"
#include "uikit/Theme.h"
#include "common/HangLimit.h"

#include <QGraphicsOpacityEffect>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// The values start at 1 while segments are counted from 0, so a mix-up of the two would show: the
// segment at 2 has the value 3.
std::vector<FSegmented::Option> sizes()
{
    return {{1, QStringLiteral("Small")}, {2, QStringLiteral("Medium")}, {3, QStringLiteral("Large")}};
}

TEST(Segmented, ClickSlidesThePillAndWritesTheSelection)
{
    // Stands in for the running clock, so the pill moves only when nowMs is changed.
    ManualAnimationTime time;
    TestWindow window;
    auto* control = window.add(new FSegmented(sizes(), 1));
    QSignalSpy chosen(control, &FSegmented::selectionChanged);
    const QRectF first = control->pillRect();
    EXPECT_EQ(first, QRectF(control->segmentRect(0)));

    QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentRect(2).center());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 3);
    EXPECT_EQ(control->selection().toInt(), 3);
    EXPECT_EQ(control->pillRect().left(), first.left()); // the slide starts where the pill was
    time.nowMs += FSegmented::pillMs / 2;
    const qreal halfway = control->pillRect().left();
    EXPECT_GT(halfway, first.left());
    EXPECT_LT(halfway, control->segmentRect(2).left());
    // One and a half times the slide's length has now passed, so the pill must stop at its target
    // and not run on.
    time.nowMs += FSegmented::pillMs;
    EXPECT_NEAR(control->pillRect().left(), control->segmentRect(2).left(), 1);
}

TEST(Segmented, UnknownSelectionShowsNoPillUntilChosen)
{
    TestWindow window;
    auto* control = window.add(new FSegmented(sizes(), 9));
    EXPECT_EQ(control->selectedIndex(), -1);
    EXPECT_TRUE(control->pillRect().isEmpty());
    QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentRect(1).center());
    EXPECT_EQ(control->selectedIndex(), 1);
    // With no earlier pill there is nowhere to slide from, so the position is right without any
    // time passing.
    EXPECT_NEAR(control->pillRect().left(), control->segmentRect(1).left(), 1); // appears in place
}

// The value 1 appears in two sections under different labels, which tests that the first match
// gives the label.
std::vector<FDropdown::Section> easings()
{
    return {{{0, QStringLiteral("Linear")}, {1, QStringLiteral("Ease in")}},
            {{2, QStringLiteral("Ease out")}, {1, QStringLiteral("Ease in (again)")}},
            {{3, QStringLiteral("Spring")}}};
}

TEST(Dropdown, LabelOfTheFirstMatch)
{
    struct Case {
        QVariant selection;
        const char* label;
    };
    const Case cases[] = {{0, "Linear"}, {1, "Ease in"}, {3, "Spring"}, {7, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(FDropdown::labelFor(easings(), c.selection), QString::fromLatin1(c.label));
    // An empty section ahead of the match must not end the search.
    EXPECT_EQ(FDropdown::labelFor({{}, {{5, QStringLiteral("Only")}}}, 5), QStringLiteral("Only"));
}

TEST(Dropdown, OpensChoosesAndCloses)
{
    TestWindow window;
    auto* dropdown = window.add(new FDropdown(easings(), 1));
    QSignalSpy chosen(dropdown, &FDropdown::selectionChanged);
    QTest::mouseClick(dropdown, Qt::LeftButton);
    ASSERT_TRUE(dropdown->isOpen());
    FDropdownPopup* popup = dropdown->popup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, test::hangLimitMs()));
    EXPECT_EQ(popup->width(), FDropdown::popupWidth);
    // The same value in two sections: both rows exist and draw as chosen.
    EXPECT_NE(popup->rowFor(1, 1), nullptr);

    QWidget* spring = popup->rowFor(3);
    ASSERT_NE(spring, nullptr);
    QTest::mouseClick(spring, Qt::LeftButton);
    // The popup may close some time after the click, so the test waits before it reads the choice.
    EXPECT_TRUE(waitUntil([&] { return !dropdown->isOpen(); }));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(dropdown->selection().toInt(), 3);
    EXPECT_EQ(dropdown->currentLabel(), QStringLiteral("Spring"));
}

TEST(Dropdown, DisabledIsDimmedAndDoesNotOpen)
{
    TestWindow window;
    auto* dropdown = window.add(new FDropdown(easings(), 0));
    dropdown->setEnabled(false);
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(dropdown->graphicsEffect());
    ASSERT_NE(dim, nullptr);
    EXPECT_DOUBLE_EQ(dim->opacity(), 0.4);
    QTest::mouseClick(dropdown, Qt::LeftButton);
    EXPECT_FALSE(dropdown->isOpen());
}

TEST(ChoiceControls, Screenshots)
{
    // Linear, ease in, ease out and spring, as the editor's easings draw them.
    const std::vector<EasingGlyph::Curve> curves = {
        [](double t) { return t; },
        [](double t) { return t * t; },
        [](double t) { return 1 - (1 - t) * (1 - t); },
        [](double t) { return 1 + 2.70158 * std::pow(t - 1, 3) + 1.70158 * std::pow(t - 1, 2); },
    };
    const auto glyph = [&](QPainter& painter, const QRectF& rect, const QVariant& value, bool selected) {
        // The option's value is used directly as an index, so the values in easings() must stay
        // within 0–3 as long as there are four curves.
        EasingGlyph::paint(painter, rect, curves[std::size_t(value.toInt())],
                           selected ? QColor(Qt::white) : Theme::primaryText());
    };
    ManualAnimationTime time;
    for (const bool dark : {true, false}) {
        // Set before the window is made, and in force for one pass of the loop, so each control is
        // drawn in a single appearance.
        AppearanceScope appearance(dark);
        TestWindow window;
        auto* segmented = window.add(new FSegmented(sizes(), 2));
        saveControlShot(segmented, QStringLiteral("segmented"));
        QTest::mouseMove(segmented, segmented->segmentRect(0).center());
        time.nowMs += 200; // past the 0.15 s hover fade
        saveControlShot(segmented, QStringLiteral("segmented-hovered"));
        auto* icons = window.add(new FSegmented(sizes(), 1, [](const QVariant& v) {
            return v.toInt() == 1 ? QStringLiteral("checkmark") : QStringLiteral("xmark");
        }));
        saveControlShot(icons, QStringLiteral("segmented-icons"));

        auto* dropdown = window.add(new FDropdown(easings(), 1, glyph));
        saveControlShot(dropdown, QStringLiteral("dropdown"));
        dropdown->setEnabled(false);
        saveControlShot(dropdown, QStringLiteral("dropdown-disabled"));
        // A disabled dropdown does not open, so it is enabled again for the picture of the popup.
        dropdown->setEnabled(true);
        dropdown->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dropdown->popup(), test::hangLimitMs()));
        QTest::mouseMove(dropdown->popup()->rowFor(2), QPoint(20, 10));
        dropdown->popup()->update();
        // Lets the hover and the repaint take effect before the popup is drawn.
        QCoreApplication::processEvents();
        saveControlShot(dropdown->popup(), QStringLiteral("dropdown-open"));
        dropdown->close();
    }
}

} // namespace
} // namespace ostrel
