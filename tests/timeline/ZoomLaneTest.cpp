/*
 * These tests cover how zoom segments are added, dragged, copied and drawn as blocks. The edit
 * functions are first called on plain lists of segments, where free gaps between neighbours decide
 * the result. The fixture tests then send presses and drags through the controller and read the
 * outcome from the model, the selection and the seek spy. The last tests turn source times into
 * block rectangles by way of the layout, which accounts for cuts, speed and pauses.
 */
#include "timeline/TimelineBlocks.h"
#include "timeline/ZoomLaneEdits.h"

#include "TimelineFixture.h"

using namespace ostrel;
using namespace ostrel::test;

namespace {

using Ranges = std::vector<std::pair<double, double>>;

// Keeps the order given, so callers list their ranges by start time.
std::vector<ZoomSegment> segmentsOf(const Ranges& ranges)
{
    std::vector<ZoomSegment> segments;
    for (const auto& [a, b] : ranges)
        segments.push_back(makeSegment(a, b));
    return segments;
}

} // namespace

TEST(ZoomLaneEdits, AddingFitsTheFreeRoom)
{
    struct Case {
        Ranges existing;
        double t;
        std::optional<std::pair<double, double>> added;
    };
    // A new segment reaches 1 s to each side of the time and is cut at neighbours and at the ends:
    // 0.3 gives 0–1.3, and 9.5 gives 8.5–10. A time on a segment's edge counts as taken, so 2 and
    // 4 are refused beside 2–4. The gap of 0.5 s is filled whole, while the one of 0.3 s is too
    // short to add anything.
    const std::vector<Case> cases = {
        {{}, 0.3, std::pair{0.0, 1.3}},
        {{}, 9.5, std::pair{8.5, 10.0}},
        {{{2, 4}}, 3, std::nullopt},
        {{{2, 4}}, 2, std::nullopt},
        {{{2, 4}}, 4, std::nullopt},
        {{{1, 2}, {2.5, 4}}, 2.25, std::pair{2.0, 2.5}},
        {{{1, 2}, {2.3, 4}}, 2.15, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<ZoomSegment> segments = segmentsOf(c.existing);
        const auto id = ZoomLaneEdits::add(segments, c.t, 10, 1.8, ZoomSegment::Mode::Auto);
        ASSERT_EQ(bool(id), bool(c.added)) << c.t;
        if (!id)
            continue;
        // The list is kept in order of start, so the new segment need not be the last and is
        // looked up by its id.
        const auto it = std::find_if(segments.begin(), segments.end(), [&](const ZoomSegment& s) { return s.id == *id; });
        EXPECT_NEAR(it->start, c.added->first, 1e-9);
        EXPECT_NEAR(it->end, c.added->second, 1e-9);
        EXPECT_EQ(it->level, 1.8);
        // Automatic mode is stored as no mode at all, not as a value of its own.
        EXPECT_FALSE(it->mode);
        EXPECT_TRUE(std::is_sorted(segments.begin(), segments.end(),
                                   [](const ZoomSegment& a, const ZoomSegment& b) { return a.start < b.start; }));
    }
}

TEST(ZoomLaneEdits, DragsStopAtNeighbours)
{
    std::vector<ZoomSegment> segments = segmentsOf({{0, 2}, {3, 4}, {6, 8}});
    const ZoomSegment middle = segments[1];
    // Each call hands over the segment as it was at 3–4, so every delta counts from there and the
    // calls don't add up, though they all change the same list.
    const auto apply = [&](LaneDragZone zone, double delta) {
        ZoomLaneEdits::applyDrag(segments, ZoomDrag{middle.id, zone, middle, false}, delta, 10);
        return std::pair{segments[1].start, segments[1].end};
    };
    // The wanted edge would be at −2 but stops at the neighbour's end, 2. The other way, the edge
    // stops 0.4 s short of the opposite one, at 3.6 here and at 3.4 for the trailing edge.
    EXPECT_EQ(apply(LaneDragZone::LeadingEdge, -5), (std::pair{2.0, 4.0}));
    EXPECT_EQ(apply(LaneDragZone::LeadingEdge, 5), (std::pair{3.6, 4.0}));
    EXPECT_EQ(apply(LaneDragZone::TrailingEdge, 5), (std::pair{3.0, 6.0}));
    EXPECT_EQ(apply(LaneDragZone::TrailingEdge, -5), (std::pair{3.0, 3.4}));
    // A move keeps the length of 1 s: it stops as soon as one end meets a neighbour, at 5–6 before
    // the segment from 6 and at 2–3 after the one up to 2.
    EXPECT_EQ(apply(LaneDragZone::Move, 5), (std::pair{5.0, 6.0}));
    EXPECT_EQ(apply(LaneDragZone::Move, -5), (std::pair{2.0, 3.0}));
}

TEST(ZoomLaneEdits, DroppedCopyFitsTheGapOrGoes)
{
    struct Case {
        std::pair<double, double> copy;
        std::optional<std::pair<double, double>> kept;
    };
    // Others: 0–2, 4–4.3, 6–9; duration 10.
    const std::vector<Case> cases = {
        {{0.5, 1.5}, std::nullopt},          // centre inside a segment
        {{4.0, 4.2}, std::nullopt},          // centre inside 4–4.3
        {{2.0, 5.0}, std::pair{2.0, 4.0}},   // longer than the gap at its centre: fills it
        {{2.5, 3.5}, std::pair{2.5, 3.5}},   // fits as it is
        {{1.5, 3.4}, std::pair{2.0, 3.9}},   // pushed inside, length kept
        {{4.3, 7.0}, std::pair{4.3, 6.0}},   // longer than the gap: fills it
        {{9.0, 9.6}, std::pair{9.0, 9.6}},
    };
    for (const Case& c : cases) {
        std::vector<ZoomSegment> segments = segmentsOf({{0, 2}, {4, 4.3}, {6, 9}});
        ZoomSegment copy = makeSegment(c.copy.first, c.copy.second);
        // The copy overlaps others and is out of order at this point, as it is during a drag; the
        // call below has to settle both its place and whether it stays.
        segments.push_back(copy);
        std::optional<QUuid> selected = copy.id;
        // The copy's centre picks the gap. For 1.5–3.4 the centre is 2.45, in the gap 2–4; the
        // length of 1.9 fits, so the copy moves to 2–3.9. When the copy is removed, the selection
        // that named it is cleared too.
        ZoomLaneEdits::resolveDroppedCopy(segments, copy.id, 10, selected);
        const auto it = std::find_if(segments.begin(), segments.end(), [&](const ZoomSegment& s) { return s.id == copy.id; });
        const std::optional<std::pair<double, double>>& expected = c.kept;
        ASSERT_EQ(it != segments.end(), bool(expected)) << c.copy.first;
        EXPECT_EQ(bool(selected), bool(expected));
        if (expected) {
            EXPECT_NEAR(it->start, expected->first, 1e-9);
            EXPECT_NEAR(it->end, expected->second, 1e-9);
        }
    }
}

TEST_F(TimelineFixture, ZoomLaneDoubleClickAddsAndAClickSelectsAndSeeks)
{
    AppSettings::setValue("newSegmentLevel", 2.5);
    // A double click adds the segment on the press; the release after it ends the gesture, as with
    // a real mouse.
    controller.doubleClick(TimelineRow::ZoomLane, {xOf(5), 15}, w, Qt::NoModifier);
    controller.release({xOf(5), 15}, w);
    ASSERT_EQ(model.zoomSegments().size(), 1u);
    const ZoomSegment added = model.zoomSegments()[0];
    EXPECT_EQ(added.level, 2.5);
    EXPECT_EQ(added.mode, ZoomSegment::Mode::Manual); // no cursor track
    EXPECT_EQ(state.selectedSegmentID(), added.id);
    // Adding leaves the playhead alone; only the plain click below seeks.
    EXPECT_EQ(seeks.count(), 0);

    state.setSelectedSegmentID(std::nullopt);
    // The segment reaches 1 s to each side of 5, so 4.5 is inside it. The seek goes to the time
    // clicked, not to the segment's start.
    click(TimelineRow::ZoomLane, xOf(4.5));
    EXPECT_EQ(state.selectedSegmentID(), added.id);
    ASSERT_EQ(seeks.count(), 1);
    EXPECT_NEAR(seeks[0][0].toDouble(), 4.5, 1e-6);
    EXPECT_EQ(model.zoomSegments()[0], added); // a click moves nothing

    click(TimelineRow::ZoomLane, xOf(8)); // the empty lane clears the selection
    EXPECT_FALSE(state.selectedSegmentID());
    // The setting outlives the fixture's model, so it is removed to give later tests the default
    // level again.
    AppSettings::remove("newSegmentLevel");
}

TEST_F(TimelineFixture, AltShiftDragDuplicatesAZoomSegment)
{
    model.setZoomSegments({makeSegment(1, 3)});
    const ZoomSegment source = model.zoomSegments()[0];
    // The drag is 4 s long, so the copy of 1–3 starts at 5. The source stays where it was and the
    // copy, with an id of its own, becomes the selection.
    drag(TimelineRow::ZoomLane, xOf(2), xOf(6), Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_EQ(model.zoomSegments().size(), 2u);
    EXPECT_EQ(model.zoomSegments()[0], source);
    EXPECT_NEAR(model.zoomSegments()[1].start, 5, 1e-6);
    EXPECT_NE(model.zoomSegments()[1].id, source.id);
    EXPECT_EQ(state.selectedSegmentID(), model.zoomSegments()[1].id);
    EXPECT_EQ(seeks.count(), 0);

    // Dropped over the source, the copy goes.
    drag(TimelineRow::ZoomLane, xOf(2), xOf(2.3), Qt::AltModifier | Qt::ShiftModifier);
    // Moved by 0.3 s the copy lies at 1.3–3.3; its centre, 2.3, is inside the source, so it is
    // removed and the count stays at 2.
    EXPECT_EQ(model.zoomSegments().size(), 2u);
}

TEST_F(TimelineFixture, ZoomBlockEdgeZones)
{
    // A 100-point block at 1 s … 2 s on a 1000-point row of 10 s.
    const TimelineLayout layout = controller.layout();
    const std::vector<QRectF> blocks = TimelineBlocks::zoom(layout, makeSegment(1, 2), layout.clipSpans(w), w);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_NEAR(blocks[0].width(), 100, 1e-9);
    EXPECT_EQ(TimelineBlocks::zoneAt(10, 100), LaneDragZone::LeadingEdge);
    EXPECT_EQ(TimelineBlocks::zoneAt(20, 100), LaneDragZone::Move);
    EXPECT_EQ(TimelineBlocks::zoneAt(90, 100), LaneDragZone::TrailingEdge);
    // In a block of 30 points the edge zones take up the room for moving: 16 still belongs to the
    // leading edge and 18 already to the trailing one.
    EXPECT_EQ(TimelineBlocks::zoneAt(16, 30), LaneDragZone::LeadingEdge);
    EXPECT_EQ(TimelineBlocks::zoneAt(18, 30), LaneDragZone::TrailingEdge);
}

// A segment's block covers the output time in which its source time plays:
// over a cut, a split, a faster clip and a pause alike; a segment that plays
// nowhere has no block, and none reaches past the lane into the holds.
TEST_F(TimelineFixture, ZoomBlocksCoverWhereTheSegmentPlays)
{
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        std::vector<Dwell> dwells;
        std::pair<double, double> segment;
        std::optional<std::pair<double, double>> shown; // source times of the block's edges
    };
    // The edges are given as source times, but the width follows playback. Over the cut, 3–7 plays
    // for only 2 s; into the faster clip, 4–8 takes 1 + 1.5 s; over the pause it takes 4 + 1.5 s.
    const std::vector<Case> cases = {
        {"over a cut", {makeClip(0, 4), makeClip(6, 10)}, {}, {3, 7}, std::pair{3.0, 7.0}},
        {"over a split", {makeClip(0, 5.9), makeClip(5.9, 10)}, {}, {4, 8}, std::pair{4.0, 8.0}},
        {"into a faster clip", {makeClip(0, 5), makeClip(5, 10, 2.0)}, {}, {4, 8}, std::pair{4.0, 8.0}},
        {"over a pause", {makeClip(0, 10)}, {Dwell{QUuid::createUuid(), 5, 1.5}}, {4, 8}, std::pair{4.0, 8.0}},
        {"inside the cut away", {makeClip(0, 4), makeClip(6, 10)}, {}, {4.5, 5.5}, std::nullopt},
        {"past the last clip", {makeClip(0, 4)}, {}, {6, 8}, std::nullopt},
    };
    // The held exit card gives the row time after the last clip, so a block that ran past the lane
    // would have somewhere to go and be noticed.
    model.setExitHold(true);
    model.setExitAnimation(CardAnimationType::Fade);
    model.setExitDuration(1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.setClips(c.clips);
        model.setDwells(c.dwells);
        const TimelineLayout layout = controller.layout();
        const std::vector<QRectF> blocks =
            TimelineBlocks::zoom(layout, makeSegment(c.segment.first, c.segment.second), layout.clipSpans(w), w);
        if (!c.shown) {
            EXPECT_TRUE(blocks.empty());
            continue;
        }
        // One block even where the segment spans two clips; it is not split at the join.
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_NEAR(blocks[0].left(), layout.pos(c.shown->first, w), 1e-6);
        EXPECT_NEAR(blocks[0].right(), layout.pos(c.shown->second, w), 1e-6);
    }

    // A short segment at the very end grows inwards, inside the lane.
    model.setClips({makeClip(0, 10)});
    model.setDwells({});
    const TimelineLayout layout = controller.layout();
    // At 0.01 s the block would be about a point wide. It is widened to 10 points, and since its
    // right edge is already at the lane's end, all of the growth goes to the left.
    const std::vector<QRectF> end = TimelineBlocks::zoom(layout, makeSegment(9.99, 10), layout.clipSpans(w), w);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_NEAR(end[0].right(), w - TimelineBlocks::tailX(layout, w), 1e-6);
    EXPECT_NEAR(end[0].width(), 10, 1e-6);
}
