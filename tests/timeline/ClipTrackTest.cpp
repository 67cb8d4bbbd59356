/*
 * Checks how clips and zoom segments are cut, split, merged and trimmed, at two levels. The plain
 * tests call ClipEdits directly on local vectors and compare ids, ranges and return values. The
 * fixture tests send pointer events to the controller at x positions computed from source times,
 * then read the result from the model, the timeline state and the recorded signals. An edit
 * changes the row's layout, so a later gesture needs its positions computed again.
 */
#include "timeline/ClipEdits.h"

#include "TimelineFixture.h"
#include "common/HangLimit.h"

#include <QTest>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Keeps only the times, so comparisons ignore the ids and are exact on start and end.
std::vector<std::pair<double, double>> rangesOf(const std::vector<ZoomSegment>& segments)
{
    std::vector<std::pair<double, double>> ranges;
    for (const ZoomSegment& s : segments)
        ranges.emplace_back(s.start, s.end);
    return ranges;
}

} // namespace

TEST(ClipEdits, ClampingZoomSegmentsKeepsTheLargerPart)
{
    using Ranges = std::vector<std::pair<double, double>>;
    struct Case {
        Ranges segments;
        double from, to;
        Ranges expected;
    };
    // Cutting 0–3 swallows 1–2.5, trims 2–5 to 3–5 and drops 2.98–3.02, of which only 0.02 s would
    // remain. A segment that reaches past both sides of the range keeps one part: 4–5 out of 0–10
    // leaves 4 s and 5 s, so the right part stays, while 4.5–5.5 leaves 4.5 s twice and the tie
    // goes to the left. Segments that only touch the range, like 0–3 and 6–8 around 3–6, stay
    // whole.
    const std::vector<Case> cases = {
        {{{1, 2.5}, {2, 5}, {2.98, 3.02}}, 0, 3, {{3, 5}}},
        {{{0, 10}}, 4, 5, {{5, 10}}},
        {{{0, 10}}, 4.5, 5.5, {{0, 4.5}}},
        {{{0, 3}, {6, 8}}, 3, 6, {{0, 3}, {6, 8}}},
        {{{4, 4.5}}, 4.2, 4.48, {{4, 4.2}}}, // starts before, ends inside: left part
        {{{1, 2}}, 2, 2.00001, {{1, 2}}},   // an empty range does nothing
    };
    for (const Case& c : cases) {
        std::vector<ZoomSegment> segments;
        for (const auto& [a, b] : c.segments)
            segments.push_back(makeSegment(a, b));
        std::optional<QUuid> selected = segments.front().id;
        const bool changed = ClipEdits::clampZoomSegments(segments, c.from, c.to, selected);
        EXPECT_EQ(rangesOf(segments), c.expected);
        // The return value has to tell a real change from none: it is false where the expected
        // ranges equal the input.
        EXPECT_EQ(changed, c.segments != c.expected);
    }
}

TEST(ClipEdits, RemovingTheSelectedSegmentClearsTheSelection)
{
    std::vector<ZoomSegment> segments = {makeSegment(1, 2), makeSegment(4, 6)};
    std::optional<QUuid> selected = segments[0].id;
    ClipEdits::clampZoomSegments(segments, 0, 3, selected);
    EXPECT_FALSE(selected);
    // The first segment is gone, so index 0 is now the 4–6 one. The next cut only trims it to 5–6,
    // which must not clear the selection.
    selected = segments[0].id;
    ClipEdits::clampZoomSegments(segments, 4, 5, selected);
    EXPECT_EQ(selected, segments[0].id);
}

TEST(ClipEdits, SplitAndMerge)
{
    std::vector<Clip> clips = {makeClip(0, 10, 2.0)};
    const QUuid id = clips[0].id;
    // A cut 0.1 s from either end of the clip is refused.
    EXPECT_FALSE(ClipEdits::split(clips, 0.1));
    EXPECT_FALSE(ClipEdits::split(clips, 9.9));
    ASSERT_TRUE(ClipEdits::split(clips, 4));
    ASSERT_EQ(clips.size(), 2u);
    // The left piece keeps the id and the speed; the right piece starts without a speed of its
    // own.
    EXPECT_EQ(clips[0].id, id);
    EXPECT_EQ(clips[0].end, 4);
    EXPECT_EQ(clips[0].speed, 2.0);
    EXPECT_EQ(clips[1].start, 4);
    EXPECT_EQ(clips[1].end, 10);
    EXPECT_FALSE(clips[1].speed);

    std::vector<Clip> three = {makeClip(0, 2), makeClip(3, 5, 3.0), makeClip(6, 8)};
    // These ids skip the clip in between, so both calls refuse, and the list stays whole for the
    // merge that follows.
    EXPECT_FALSE(ClipEdits::canMerge(three, {three[0].id, three[2].id}));
    EXPECT_FALSE(ClipEdits::merge(three, {three[0].id, three[2].id}));
    const auto merged = ClipEdits::merge(three, {three[0].id, three[1].id, three[2].id});
    ASSERT_TRUE(merged);
    ASSERT_EQ(three.size(), 1u);
    EXPECT_EQ(three[0].id, *merged);
    // The result also covers the gaps 2–3 and 5–6, and the middle clip's 3.0 speed is not carried
    // over.
    EXPECT_EQ(three[0].start, 0);
    EXPECT_EQ(three[0].end, 8);
    EXPECT_FALSE(three[0].speed);
}

TEST_F(TimelineFixture, ClickOnAClipSelectsItPausesAndSeeks)
{
    state.setPlaying(true);
    state.setSelectedSegmentID(QUuid::createUuid());
    state.setSelectedAnnotationID(QUuid::createUuid());
    state.setSelectedMaskID(QUuid::createUuid());
    // The pause selection is the exception: a clip click clears the other three but leaves this
    // one.
    const QUuid dwellSelection = QUuid::createUuid();
    state.setSelectedDwellID(dwellSelection);
    click(TimelineRow::Track, xOf(5));
    EXPECT_EQ(state.selectedClipIDs(), QSet<QUuid>{model.clips()[0].id});
    EXPECT_FALSE(state.selectedSegmentID() || state.selectedAnnotationID() || state.selectedMaskID());
    EXPECT_EQ(state.selectedDwellID(), dwellSelection);
    // Pausing goes out as a toggle request, so it must come exactly once: a second toggle would
    // start playback again.
    EXPECT_EQ(toggles.count(), 1);
    ASSERT_EQ(seeks.count(), 1);
    EXPECT_NEAR(seeks[0][0].toDouble(), 5, 1e-9);
}

TEST_F(TimelineFixture, ShiftClickTogglesWithoutSeeking)
{
    model.setClips({makeClip(0, 5), makeClip(5, 10)});
    const QUuid first = model.clips()[0].id, second = model.clips()[1].id;
    click(TimelineRow::Track, xOf(2.5), Qt::ShiftModifier);
    click(TimelineRow::Track, xOf(7.5), Qt::ShiftModifier);
    EXPECT_EQ(state.selectedClipIDs(), (QSet<QUuid>{first, second}));
    click(TimelineRow::Track, xOf(2.5), Qt::ShiftModifier);
    EXPECT_EQ(state.selectedClipIDs(), QSet<QUuid>{second});
    EXPECT_EQ(seeks.count(), 0);
}

TEST_F(TimelineFixture, TrimmingStopsAtNeighboursAndTheMinimumLength)
{
    // Clips lie end to end on the row, so the gap 3–4 has no width and source time 4 sits at 3/7
    // of the row, about x 428.6. Pressing 3 points to the right of it grabs the middle clip's
    // start, not the first clip's end.
    model.setClips({makeClip(0, 3), makeClip(4, 7), makeClip(8, 9)});
    state.setCurrent(100); // far from every edge: no snapping
    // The middle clip's start, dragged far left, stops at the previous end.
    drag(TimelineRow::Track, xOf(4) + 3, xOf(4) - 900);
    EXPECT_EQ(model.clips()[1].start, 3);
    // …and far right, 0.1 s before its end.
    drag(TimelineRow::Track, xOf(3) + 3, xOf(3) + 900);
    EXPECT_NEAR(model.clips()[1].start, 6.9, 1e-9);
    // The last clip's end stops at the duration; the first clip's start at 0.
    drag(TimelineRow::Track, xOf(9) - 2, xOf(9) + 900);
    EXPECT_EQ(model.clips()[2].end, 10);
    drag(TimelineRow::Track, xOf(0) + 2, xOf(0) - 900);
    EXPECT_EQ(model.clips()[0].start, 0);
}

TEST_F(TimelineFixture, TrimmedEdgeSnapsToThePlayheadAndCutsZoomSegments)
{
    QSignalSpy previews(&controller, &TimelineController::previewFrameRequested);
    QSignalSpy ended(&controller, &TimelineController::previewEnded);
    model.setZoomSegments({makeSegment(1, 2.5), makeSegment(2, 5), makeSegment(2.98, 3.02)});
    state.setCurrent(3.02);
    // The start dragged to 3 s lands on the playhead 0.02 s away (2 frames at
    // 60 fps is 0.033 s).
    const double x0 = xOf(0) + 2;
    drag(TimelineRow::Track, x0, x0 + 300);
    EXPECT_DOUBLE_EQ(model.clips()[0].start, 3.02);
    // The trim removed 0–3.02, which covers the first and third segments completely and leaves
    // 3.02–5 of the second.
    EXPECT_EQ(rangesOf(model.zoomSegments()), (std::vector<std::pair<double, double>>{{3.02, 5}}));
    EXPECT_GT(previews.count(), 0);
    // The last preview shows the snapped time, not the 3 s under the pointer; the end of the
    // preview is signalled once.
    EXPECT_NEAR(previews.last()[0].toDouble(), 3.02, 1e-9);
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(TimelineFixture, SplitInCutModeAndMergeFromTheSelection)
{
    model.setClips({makeClip(0, 10, 2.0)});
    state.setCutMode(true);
    // A refused cut leaves the tool on, so the next click can try again; a successful one turns it
    // off and clears the hover position.
    click(TimelineRow::Track, xOf(0.05)); // too close to the edge
    EXPECT_EQ(model.clips().size(), 1u);
    EXPECT_TRUE(state.cutMode());
    click(TimelineRow::Track, xOf(4));
    ASSERT_EQ(model.clips().size(), 2u);
    EXPECT_NEAR(model.clips()[0].end, 4, 1e-9);
    EXPECT_EQ(model.clips()[0].speed, 2.0);
    EXPECT_FALSE(model.clips()[1].speed);
    EXPECT_FALSE(state.cutMode());
    EXPECT_FALSE(controller.hoverX());

    state.setSelectedClipIDs({model.clips()[0].id, model.clips()[1].id});
    ASSERT_TRUE(controller.canMergeSelection());
    controller.mergeSelectedClips();
    ASSERT_EQ(model.clips().size(), 1u);
    EXPECT_EQ(model.clips()[0].end, 10);
    // The selection moves to the merged clip, so it holds no id of a clip that no longer exists.
    EXPECT_EQ(state.selectedClipIDs(), QSet<QUuid>{model.clips()[0].id});
}

// After "Jump to end" the playhead sits in the outro hold; a click on the
// ruler must bring it back to the clips, not only move the time.
TEST_F(TimelineFixture, EverySeekLeavesHoldsAndPauses)
{
    model.setExitAnimation(CardAnimationType::Fade);
    model.setExitDuration(2);
    model.setExitHold(true);
    model.setDwells({makeDwell(5, 1)});
    controller.jumpToEnd();
    EXPECT_EQ(state.holdOffset(), 2);
    click(TimelineRow::Ruler, xOf(3));
    EXPECT_EQ(state.holdOffset(), 0);
    const TimelineLayout layout = controller.layout();
    // With the hold offset still set, the playhead would be drawn past the last clip even though
    // the time is 3.
    EXPECT_NEAR(layout.playheadX(layout.clipSpans(w), w), xOf(3), 1e-6);

    // A playhead parked in the pause by a scrub leaves it on a ruler click
    // over the pause: the time is the pause's, the park is gone.
    state.setDwellPark(DwellPark{model.dwells()[0].id, 0});
    // The row shows 10 + 1 + 2 = 13 s, so the pause runs from about x 384.6 to 461.5 and this
    // click lands near 444.6.
    click(TimelineRow::Ruler, xOf(5) + 60); // over the pause, clear of the playhead label
    EXPECT_FALSE(state.dwellPark());
    EXPECT_EQ(state.current(), 5);
}

TEST_F(TimelineFixture, ScrubbingThroughHoldsAndPauses)
{
    model.setEnterAnimation(CardAnimationType::Fade);
    model.setEnterDuration(2);
    model.setEnterHold(true);
    model.setDwells({makeDwell(5, 1)});
    // total = 2 + 10 + 1 = 13 s over 1000 points; the playhead label's pill
    // sits over the playhead, so a press there scrubs.
    controller.jumpToStart();
    // Offsets in the opening hold are negative, counted back from the first clip; those in the
    // closing hold are positive.
    EXPECT_EQ(state.holdOffset(), -2);
    EXPECT_EQ(controller.playheadLabel(), "0.00");
    const TimelineLayout layout = controller.layout();
    const double px = layout.playheadX(layout.clipSpans(w), w);
    press(TimelineRow::Ruler, px);
    // The opening hold, 5 s of clip and half the pause make 7.5 of 13 s, about x 577.
    controller.move({1000 * (2 + 5 + 0.5) / 13, 10}, w);
    ASSERT_TRUE(state.dwellPark());
    EXPECT_NEAR(state.dwellPark()->seconds, 0.5, 1e-9);
    EXPECT_EQ(state.current(), 5);
    EXPECT_EQ(state.holdOffset(), 0);
    // A pointer left of the row is held at its start, which is the full 2 s before the first clip,
    // and the pause is left behind.
    controller.move({-50, 10}, w);
    EXPECT_EQ(state.holdOffset(), -2);
    EXPECT_FALSE(state.dwellPark());
    controller.release({-50, 10}, w);
}

TEST_F(TimelineFixture, HoverFadesBlocksInAndOutAndSetsTheCursor)
{
    model.setClips({makeClip(0, 5), makeClip(5, 10)});
    const QUuid first = model.clips()[0].id, second = model.clips()[1].id;
    controller.hover(TimelineRow::Track, {xOf(2.5), 15}, w);
    EXPECT_EQ(controller.hoveredClipID(), first);
    EXPECT_EQ(controller.cursor(), Qt::ArrowCursor);
    // The fade needs a running event loop, which qWaitFor provides; the comparison with 1 is
    // exact, so the fade has to land on its end value.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.hoverProgress(first) == 1; }, test::hangLimitMs()));
    controller.hover(TimelineRow::Track, {xOf(5) + 5, 15}, w); // the second clip's leading zone
    EXPECT_EQ(controller.cursor(), Qt::SizeHorCursor);
    // Both conditions must hold at the same moment: the old block has faded out fully and the new
    // one has faded in.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return controller.hoverProgress(second) == 1 && controller.hoverProgress(first) == 0;
    }, test::hangLimitMs()));
    // Leaving clears the hover position at once, while the block still takes time to fade.
    controller.leave();
    EXPECT_FALSE(controller.hoverX());
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.hoverProgress(second) == 0; }, test::hangLimitMs()));
}
