/*
 * Checks how pauses are inserted, dragged and removed, mostly through the controller and in one
 * test through DwellEdits directly. A pause sits at a source time but takes up width on the row,
 * so moving one shifts what is drawn after it. The tests therefore check both the stored time and
 * the drawn position.
 */
#include "timeline/DwellEdits.h"
#include "timeline/TimelineBlocks.h"

#include "TimelineFixture.h"

using namespace ostrel;
using namespace ostrel::test;

TEST_F(TimelineFixture, PauseToolInsertsOnePauseThenTurnsOff)
{
    state.setSelectedClipIDs({model.clips()[0].id});
    state.setSelectedSegmentID(QUuid::createUuid());
    controller.toggleDwellMode();
    ASSERT_TRUE(state.dwellMode());
    state.setCurrent(100);
    // This is 0.03 s from the clip's end, so no pause is added and the tool stays on for another
    // click.
    click(TimelineRow::Track, xOf(9.97)); // within 0.05 s of the end
    EXPECT_TRUE(model.dwells().empty());
    EXPECT_TRUE(state.dwellMode());

    click(TimelineRow::Track, xOf(5));
    ASSERT_EQ(model.dwells().size(), 1u);
    EXPECT_NEAR(model.dwells()[0].time, 5, 1e-9);
    EXPECT_EQ(model.dwells()[0].duration, 1.0);
    // The new pause takes over the selection: the clip and segment selected above are dropped.
    EXPECT_EQ(state.selectedDwellID(), model.dwells()[0].id);
    EXPECT_TRUE(state.selectedClipIDs().isEmpty());
    EXPECT_FALSE(state.selectedSegmentID());
    EXPECT_FALSE(state.dwellMode());
    EXPECT_FALSE(controller.hoverX());
}

TEST_F(TimelineFixture, EscapeAndPlaybackPutThePauseToolAway)
{
    controller.toggleDwellMode();
    controller.cancelTools();
    EXPECT_FALSE(state.dwellMode());
    // cancelTools() has turned the tool off, so this pair switches it on and off again. Had it
    // stayed on, the pair would end with it on.
    controller.toggleDwellMode();
    controller.toggleDwellMode();
    EXPECT_FALSE(state.dwellMode());
}

TEST_F(TimelineFixture, DraggingAPauseStaysInsideItsClip)
{
    model.setClips({makeClip(0, 2), makeClip(2, 8), makeClip(8, 10)});
    model.setDwells({makeDwell(5, 1)});
    // Computed anew on each call, since the block moves with every drag.
    const auto pauseX = [&] {
        const TimelineLayout layout = controller.layout();
        return TimelineBlocks::dwell(layout, model.dwells()[0], w).center().x();
    };
    const double x = pauseX();
    drag(TimelineRow::Track, x, x + 10000);
    // The pause stops 0.05 s inside its clip 2–8, at 7.95 here and at 2.05 on the way back, and
    // never crosses into a neighbour.
    EXPECT_NEAR(model.dwells()[0].time, 7.95, 1e-9);
    EXPECT_EQ(state.selectedDwellID(), model.dwells()[0].id);
    EXPECT_FALSE(controller.dwellDragOriginal());
    drag(TimelineRow::Track, pauseX(), pauseX() - 10000);
    EXPECT_NEAR(model.dwells()[0].time, 2.05, 1e-9);
    EXPECT_EQ(model.dwells()[0].duration, 1);
}

TEST(DwellEdits, SpeedScalesTheMoveAndMissingItemsChangeNothing)
{
    const std::vector<Clip> clips = {makeClip(0, 20, 2.0)};
    std::vector<Dwell> dwells = {makeDwell(5, 1)};
    // The move is counted from this copy, so the call needs the state before the drag and not the
    // list's current time.
    const Dwell original = dwells[0];
    ASSERT_TRUE(DwellEdits::drag(dwells, clips, original, 1.5));
    EXPECT_DOUBLE_EQ(dwells[0].time, 8); // 1.5 output seconds at 2×
    EXPECT_FALSE(DwellEdits::drag(dwells, {makeClip(10, 20)}, original, 1)); // its clip is gone
    EXPECT_FALSE(DwellEdits::drag(dwells, clips, makeDwell(5, 1), 1));      // not in the list

    // An id that belongs to no pause here: removing a pause may clear only its own selection.
    std::optional<QUuid> selected = QUuid::createUuid();
    const std::optional<QUuid> other = selected;
    EXPECT_TRUE(DwellEdits::remove(dwells, original.id, selected));
    EXPECT_EQ(selected, other);
    EXPECT_TRUE(dwells.empty());
}

TEST_F(TimelineFixture, OtherPausesKeepTheirPlaceWhileOneIsDragged)
{
    model.setDwells({makeDwell(3, 1), makeDwell(6, 1)});
    const Dwell second = model.dwells()[1];
    const TimelineLayout before = controller.layout();
    const double secondX = before.dwellZoneX(second, w);
    const double firstX = TimelineBlocks::dwell(before, model.dwells()[0], w).center().x();
    press(TimelineRow::Track, firstX);
    controller.move({firstX + 400, 15}, w);
    EXPECT_GT(model.dwells()[0].time, 6);
    // The row shows 12 s, so the second pause starts at 7/12 of it, about x 583.3. It stays there
    // although the first pause has already passed it.
    EXPECT_NEAR(controller.layout().dwellZoneX(model.dwells()[1], w), secondX, 1e-9);
    controller.release({firstX + 400, 15}, w);
    // After release the first pause comes later and no longer pushes the second, which moves to
    // 6/12, x 500.
    EXPECT_LT(controller.layout().dwellZoneX(model.dwells()[1], w), secondX);

    controller.deleteDwell(second.id);
    EXPECT_EQ(model.dwells().size(), 1u);
    EXPECT_EQ(state.selectedDwellID(), model.dwells()[0].id); // another pause's selection stays
}
