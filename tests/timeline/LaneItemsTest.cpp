/*
 * Checks the annotation and mask lanes: the limits of a drag, the drawing order, and what clicks,
 * drags and deletions do to the model and the selections. The direct tests pass plain times or
 * lists to LaneItemEdits; the fixture tests go through the controller. Both lanes share the drag
 * rules but differ in two ways seen here: masks may have open ends, and they are not duplicated by
 * a modified click.
 */
#include "timeline/LaneItemEdits.h"
#include "timeline/TimelineBlocks.h"

#include "TimelineFixture.h"

using namespace ostrel;
using namespace ostrel::test;

namespace {

Annotation makeAnnotation(double start, double end, const std::string& text = "Note")
{
    Annotation annotation;
    annotation.start = start;
    annotation.end = end;
    annotation.text = text;
    return annotation;
}

} // namespace

TEST(LaneItemEdits, BoundsAndMinimumLength)
{
    using Z = LaneDragZone;
    struct Case {
        Z zone;
        double s, e, delta;
        std::pair<double, double> expected;
    };
    // Edges stop 0.3 s short of the opposite edge: from 2–4, the start gets no further than 3.7
    // and the end no lower than 2.3. A move keeps the length, so 2–4 ends up at 8–10. The minimum
    // length wins over the recording's bounds: 0.1–0.2 becomes -0.1–0.2, and 9.9–10 becomes
    // 9.9–10.2, past the 10 s duration.
    const std::vector<Case> cases = {
        {Z::LeadingEdge, 2, 4, 100, {3.7, 4}},   {Z::LeadingEdge, 2, 4, -100, {0, 4}},
        {Z::TrailingEdge, 2, 4, -100, {2, 2.3}}, {Z::TrailingEdge, 2, 4, 100, {2, 10}},
        {Z::Move, 2, 4, 100, {8, 10}},           {Z::Move, 2, 4, -100, {0, 2}},
        {Z::Move, -1, 12, 0, {-3, 10}},           // longer than the recording: ends at its end
        {Z::LeadingEdge, 0.1, 0.2, 0, {-0.1, 0.2}}, // shorter than 0.3 s: the start moves at once
        {Z::TrailingEdge, 9.9, 10, 0, {9.9, 10.2}},
    };
    for (const Case& c : cases) {
        const auto [start, end] = LaneItemEdits::dragged(c.zone, c.s, c.e, c.delta, 10);
        // The zone and start in the message tell which row of the table failed.
        EXPECT_NEAR(start, c.expected.first, 1e-9) << int(c.zone) << " " << c.s;
        EXPECT_NEAR(end, c.expected.second, 1e-9) << int(c.zone) << " " << c.s;
    }
}

TEST(LaneItemEdits, DrawingOrderPutsTheSelectedOnTop)
{
    const std::vector<Annotation> annotations = {makeAnnotation(5, 6), makeAnnotation(1, 2), makeAnnotation(1, 3)};
    // Sorted by start, with the two that start at 1 kept in list order. The last entry is the one
    // drawn on top.
    auto ordered = LaneItemEdits::annotationsZOrdered(annotations, std::nullopt);
    EXPECT_EQ(ordered[0].id, annotations[1].id);
    EXPECT_EQ(ordered[1].id, annotations[2].id);
    EXPECT_EQ(ordered[2].id, annotations[0].id);
    // The first entry of the plain order is selected, so it has to move all the way to the back.
    ordered = LaneItemEdits::annotationsZOrdered(annotations, annotations[1].id);
    EXPECT_EQ(ordered.back().id, annotations[1].id);

    MaskRegion open;
    MaskRegion later;
    later.start = 3;
    // The later mask is passed first, so the result shows real sorting and not the input order.
    const auto masks = LaneItemEdits::masksZOrdered({later, open}, std::nullopt);
    EXPECT_EQ(masks[0].id, open.id); // an absent start counts as 0
}

TEST_F(TimelineFixture, AnnotationClickSelectsSeeksAndDragsKeepLength)
{
    model.setAnnotations({makeAnnotation(2, 4)});
    const QUuid id = model.annotations()[0].id;
    state.setSelectedMaskID(QUuid::createUuid());
    click(TimelineRow::AnnotationLane, xOf(3));
    EXPECT_EQ(state.selectedAnnotationID(), id);
    EXPECT_FALSE(state.selectedMaskID());
    ASSERT_EQ(seeks.count(), 1);
    // The seek goes to the clicked time, not to the annotation's start at 2.
    EXPECT_NEAR(seeks[0][0].toDouble(), 3, 1e-6);

    drag(TimelineRow::AnnotationLane, xOf(3), xOf(3) + 10000);
    // The item keeps its 2 s length, so its start stops at 8 when its end reaches 10.
    EXPECT_NEAR(model.annotations()[0].start, 8, 1e-9);
    EXPECT_NEAR(model.annotations()[0].end, 10, 1e-9);
    EXPECT_EQ(seeks.count(), 1); // a drag does not seek
    EXPECT_FALSE(controller.annDrag());
}

TEST_F(TimelineFixture, AltShiftClickDuplicatesAnAnnotationButNotAMask)
{
    model.setAnnotations({makeAnnotation(2, 4, "Hello")});
    const Annotation source = model.annotations()[0];
    click(TimelineRow::AnnotationLane, xOf(3), Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_EQ(model.annotations().size(), 2u);
    const Annotation copy = model.annotations()[1];
    // The copy has its own id but the same text and times, is added after the source and becomes
    // the selection.
    EXPECT_NE(copy.id, source.id);
    EXPECT_EQ(copy.text, "Hello");
    EXPECT_EQ(copy.start, 2);
    EXPECT_EQ(state.selectedAnnotationID(), copy.id);
    EXPECT_EQ(seeks.count(), 1);

    MaskRegion mask; // no times: spans the whole recording
    model.setMasks({mask});
    click(TimelineRow::MaskLane, xOf(5), Qt::AltModifier | Qt::ShiftModifier);
    // The same modifiers on a mask only select it, which also drops the annotation selection.
    ASSERT_EQ(model.masks().size(), 1u);
    EXPECT_EQ(state.selectedMaskID(), mask.id);
    EXPECT_FALSE(state.selectedAnnotationID());
    EXPECT_EQ(model.masks()[0].start, 0.0); // a click stores the open ends
    EXPECT_EQ(model.masks()[0].end, 10.0);
}

TEST_F(TimelineFixture, EmptyLaneScrubsAndClearsSelections)
{
    model.setAnnotations({makeAnnotation(1, 2)});
    state.setPlaying(true);
    const QUuid dwell = QUuid::createUuid();
    state.setSelectedDwellID(dwell);
    state.setSelectedAnnotationID(model.annotations()[0].id);
    state.setSelectedClipIDs({model.clips()[0].id});
    press(TimelineRow::AnnotationLane, xOf(6));
    controller.move({xOf(7), 15}, w);
    controller.release({xOf(7), 15}, w);
    // At least one request is enough, because both the press and the move seek.
    EXPECT_GE(toggles.count(), 1);
    EXPECT_FALSE(state.selectedAnnotationID());
    EXPECT_TRUE(state.selectedClipIDs().isEmpty());
    EXPECT_EQ(state.selectedDwellID(), dwell);
    // One seek for the press at 6 and one for the move to 7; the release adds none.
    ASSERT_EQ(seeks.count(), 2);
    EXPECT_NEAR(seeks[1][0].toDouble(), 7, 1e-6);
}

TEST_F(TimelineFixture, MaskDragAtClipSpeedAndDeletion)
{
    model.setClips({makeClip(0, 20, 2.0)}); // 10 s of output over 1000 points
    MaskRegion mask;
    mask.start = 4;
    mask.end = 6;
    model.setMasks({mask});
    drag(TimelineRow::MaskLane, xOf(5), xOf(5) + 100); // 1 output second = 2 source seconds
    // The pointer's distance is turned into output time first and then scaled by the clip's speed:
    // 100 points are 1 s of output, or 2 s of source, so 4–6 becomes 6–8.
    EXPECT_NEAR(*model.masks()[0].start, 6, 1e-9);
    EXPECT_NEAR(*model.masks()[0].end, 8, 1e-9);

    state.setSelectedMaskID(mask.id);
    controller.deleteMask(mask.id);
    EXPECT_TRUE(model.masks().empty());
    EXPECT_FALSE(state.selectedMaskID());
    // With the last mask gone, its lane is hidden too.
    EXPECT_FALSE(controller.rows().showMaskLane);
}
