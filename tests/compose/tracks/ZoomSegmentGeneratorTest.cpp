/*
 * Checks how pointer rests and clicks on a recorded track become zoom windows, rest points and
 * finished segments. Tracks are built in memory from timed samples and clicks, run through the
 * generator's static functions, and the results compared with hand-worked times. The expected
 * numbers pin down the timing rules: how far a window reaches around a click or dwell, when
 * neighbours merge, and when a rest counts. Most of them sit on or just beside a limit, so
 * changing a constant in the generator means working the tables out again.
 */
#include "compose/tracks/ZoomSegmentGenerator.h"

#include "compose/support/TrackBuilder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ostrel;
using ostrel::test::TrackBuilder;
using ZoomSegmentGenerator::RestPoint;
using ZoomSegmentGenerator::TimeWindow;

namespace {

// A pointer that never moves over a 20 s recording: its only dwell starts at
// the first sample, so it is never "arrived at" and only clicks make windows.
TrackBuilder stillRecording()
{
    TrackBuilder builder;
    builder.at(0.0, 0.5, 0.5).at(10.0, 0.5, 0.5).at(20.0, 0.5, 0.5);
    return builder;
}

// The size check has to be fatal because the loop indexes both vectors by the same counter. A
// fatal failure only leaves this helper, so the calling test carries on. The index streamed after
// each check tells which point was off.
void expectPoints(const std::vector<RestPoint>& actual, const std::vector<RestPoint>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].t, expected[i].t, 1e-12) << i;
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-12) << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-12) << i;
    }
}

void expectWindows(const std::vector<TimeWindow>& actual, const std::vector<TimeWindow>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].start, expected[i].start, 1e-9) << i;
        EXPECT_NEAR(actual[i].end, expected[i].end, 1e-9) << i;
    }
}

} // namespace

TEST(ZoomSegmentGenerator, ClickWindowsAreMergedClampedAndFiltered)
{
    struct Case {
        const char* name;
        std::vector<double> clicks;
        std::vector<TimeWindow> windows;
    };
    // The second click must open its window exactly 1.0 s after the first one closes: 5.0 + 1.6 =
    // 6.6, plus 1.0 is 7.6, plus the 0.35 lead gives a click at 7.95. The assertion proves that
    // rounding doesn't push the gap off the limit, as the merge case below would otherwise test
    // the wrong side of it.
    const double exactGap = 5.0 + 1.6 + 1.0 + 0.35;
    ASSERT_EQ(exactGap - 0.35, (5.0 + 1.6) + 1.0);
    // A click at t opens a window from t - 0.35 to t + 1.6, cut to the recording's 0 to 20 s. The
    // click at 19.8 keeps only 19.45 to 20.0, and those 0.55 s are too short to survive. Clicks at
    // 5.0 and 7.9 leave a gap of 7.55 - 6.6 = 0.95 s and merge; 5.0 and 8.0 leave 1.05 s and stay
    // apart.
    const std::vector<Case> cases{
        {"one click", {5.0}, {{4.65, 6.6}}},
        {"clamped at the start", {0.1}, {{0.0, 1.7}}},
        {"too short at the end", {19.8}, {}},
        {"close clicks merge", {5.0, 7.9}, {{4.65, 9.5}}},
        {"gap over a second", {5.0, 8.0}, {{4.65, 6.6}, {7.65, 9.6}}},
        {"gap of exactly a second", {5.0, exactGap}, {{4.65, exactGap + 1.6}}},
        {"stored order does not matter", {12.0, 5.0}, {{4.65, 6.6}, {11.65, 13.6}}},
        {"contained window keeps the longer end", {5.0, 5.1, 5.2}, {{4.65, 6.8}}},
        {"click after the last sample", {25.0}, {}},
        {"no clicks", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new builder for each case, since clicks add up on the one they are called on.
        TrackBuilder builder = stillRecording();
        for (double t : c.clicks)
            builder.click(t, 0.3, 0.3);
        expectWindows(ZoomSegmentGenerator::segmentWindows(*builder.build()), c.windows);
    }
}

namespace {

// Travels, arrives at 0.25 s, rests near (0.6, 0.5) until lastRest, leaves.
std::shared_ptr<const CursorTrack> restingUntil(double lastRest)
{
    // The steps of 0.1 and 0.3 on the way in are wider than the dwell radius, so the rest begins
    // with the sample at 0.25. That sample and the next two form it, and lastRest has to lie
    // between 0.5 and 0.9 to keep the samples in time order.
    return TrackBuilder()
        .at(0.0, 0.1, 0.5)
        .at(0.1, 0.2, 0.5)
        .at(0.2, 0.3, 0.5)
        .at(0.25, 0.6, 0.5)
        .at(0.5, 0.61, 0.5)
        .at(lastRest, 0.6, 0.52)
        .at(0.9, 0.1, 0.1)
        .at(10.0, 0.9, 0.9)
        .build();
}

} // namespace

TEST(ZoomSegmentGenerator, RestAfterTravelMakesAWindow)
{
    // Exactly 0.55 s of rest is a dwell.
    auto track = restingUntil(0.8);
    // A dwell window starts 0.3 s before the rest and ends 0.5 s after it: 0.25 - 0.3 is cut to 0,
    // and 0.8 + 0.5 = 1.3. The rest point carries the arrival time but the mean position of the
    // three samples.
    expectWindows(ZoomSegmentGenerator::segmentWindows(*track), {{0.0, 1.3}});
    const auto points = ZoomSegmentGenerator::restPoints(*track);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].t, 0.25);
    EXPECT_NEAR(points[0].x, (0.6 + 0.61 + 0.6) / 3, 1e-12);
    EXPECT_NEAR(points[0].y, (0.5 + 0.5 + 0.52) / 3, 1e-12);

    // 0.54 s is not.
    auto shorter = restingUntil(0.79);
    EXPECT_TRUE(ZoomSegmentGenerator::segmentWindows(*shorter).empty());
    EXPECT_TRUE(ZoomSegmentGenerator::restPoints(*shorter).empty());
}

TEST(ZoomSegmentGenerator, DwellRadiusIsMeasuredFromTheAnchor)
{
    // Vertical offsets carry no aspect stretch: 0.055 stays, 0.0551 leaves.
    auto inside = TrackBuilder()
                      .at(0.0, 0.5, 0.5)
                      .at(1.0, 0.5, 0.0)
                      .at(1.5, 0.5, 0.055)
                      .at(2.0, 0.5, 0.0)
                      .at(5.0, 0.1, 0.9)
                      .build();
    auto points = ZoomSegmentGenerator::restPoints(*inside);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].t, 1.0);

    // The sample at 1.5 breaks the run begun at 1.0 and starts its own, which lasts only 0.4 s, so
    // neither run is long enough.
    auto outside = TrackBuilder()
                       .at(0.0, 0.5, 0.5)
                       .at(1.0, 0.5, 0.0)
                       .at(1.5, 0.5, 0.0551)
                       .at(1.9, 0.5, 0.0551)
                       .at(5.0, 0.1, 0.9)
                       .build();
    EXPECT_TRUE(ZoomSegmentGenerator::restPoints(*outside).empty());

    // A slow drift leaves the radius even though every step is tiny.
    TrackBuilder drift;
    // Each step moves 0.001, so steps 0 to 55 stay within 0.055 of the first sample and step 56
    // becomes the next anchor. Comparing with the previous sample instead would give one endless
    // dwell. The second run ends near step 111, and the few samples left span too little time for
    // a third.
    for (int i = 0; i <= 120; ++i)
        drift.at(i / 60.0, 0.5, 0.001 * i);
    points = ZoomSegmentGenerator::restPoints(*drift.build());
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].t, 0.0);
    EXPECT_NEAR(points[1].t, 56 / 60.0, 1e-12);
}

TEST(ZoomSegmentGenerator, DwellNeedsAnArrival)
{
    // Resting from the very start: a rest point, but no window.
    auto fromStart = TrackBuilder().rest(0.0, 3.0, 0.4, 0.4).build();
    expectWindows(ZoomSegmentGenerator::segmentWindows(*fromStart), {});
    expectPoints(ZoomSegmentGenerator::restPoints(*fromStart), {{0.0, 0.4, 0.4}});

    // Creeping in: the anchor moved by more than the radius, but nothing of
    // the second before lay farther than 0.06 from it.
    auto crept = TrackBuilder()
                     .at(0.0, 0.5, 0.0)
                     .at(0.1, 0.5, 0.02)
                     .at(0.2, 0.5, 0.04)
                     .rest(0.3, 2.0, 0.5, 0.056)
                     .build();
    // The rest at 0.056 is outside the 0.055 radius of the first sample, hence a new anchor, yet
    // within the 0.06 an arrival has to exceed. The rest point therefore remains while the window
    // is missing.
    expectWindows(ZoomSegmentGenerator::segmentWindows(*crept), {});
    EXPECT_EQ(ZoomSegmentGenerator::restPoints(*crept).size(), 1u);

    // A jump of 0.3 is an arrival; one more than a second before is not.
    auto jumped = TrackBuilder().at(0.0, 0.5, 0.0).rest(0.3, 2.0, 0.5, 0.3).build();
    // The window's end is clamped to the last sample.
    expectWindows(ZoomSegmentGenerator::segmentWindows(*jumped), {{0.0, 2.0}});
    // The only distant sample lies 1.5 s before the rest begins, outside the one second that is
    // searched for an arrival.
    auto late = TrackBuilder().at(0.0, 0.5, 0.0).rest(1.5, 4.0, 0.5, 0.3).build();
    expectWindows(ZoomSegmentGenerator::segmentWindows(*late), {});
}

TEST(ZoomSegmentGenerator, DwellsAndClicksMergeIntoOneSegment)
{
    // The pointer also rests from 0.0 to 1.5, but without an arrival, so that stretch adds no
    // window of its own.
    auto track = TrackBuilder()
                     .at(0.0, 0.1, 0.1)
                     .at(1.5, 0.1, 0.1)
                     .rest(2.0, 3.0, 0.7, 0.7)
                     .at(3.5, 0.2, 0.2)
                     .at(20.0, 0.9, 0.9)
                     .click(4.0, 0.2, 0.2)
                     .build();
    // Dwell 2.0 – 3.0 → 1.7 – 3.5; click 4.0 → 3.65 – 5.6; merged.
    expectWindows(ZoomSegmentGenerator::segmentWindows(*track), {{1.7, 5.6}});
}

TEST(ZoomSegmentGenerator, RestPointsOrderDwellsBeforeClicksAtEqualTimes)
{
    // Clicks are added out of time order on purpose. The result is sorted by time, the two clicks
    // at 1.0 keep the order they were added in, and a right click counts like the other.
    auto track = TrackBuilder()
                     .at(0.0, 0.1, 0.1)
                     .rest(1.0, 2.0, 0.6, 0.6)
                     .at(3.0, 0.1, 0.9)
                     .click(2.5, 0.3, 0.3)
                     .click(1.0, 0.2, 0.2, "right")
                     .click(1.0, 0.25, 0.25)
                     .build();
    expectPoints(ZoomSegmentGenerator::restPoints(*track),
        {{1.0, 0.6, 0.6}, {1.0, 0.2, 0.2}, {1.0, 0.25, 0.25}, {2.5, 0.3, 0.3}});
}

TEST(ZoomSegmentGenerator, TwoSamplesHaveNoDwellsButClicksStillCount)
{
    // Ten seconds on one spot would be long enough for a dwell, but two samples are too few, so
    // only the click yields a point.
    auto track = TrackBuilder().at(0.0, 0.5, 0.5).at(10.0, 0.5, 0.5).click(3.0, 0.1, 0.2).build();
    EXPECT_EQ(ZoomSegmentGenerator::restPoints(*track), (std::vector<RestPoint>{{3.0, 0.1, 0.2}}));
    expectWindows(ZoomSegmentGenerator::segmentWindows(*track), {{2.65, 4.6}});
}

TEST(ZoomSegmentGenerator, GeneratedSegmentsCarryOnlyIdentityAndTimes)
{
    auto track = stillRecording().click(5.0, 0.3, 0.3).click(12.0, 0.3, 0.3).build();
    const auto first = ZoomSegmentGenerator::generate(*track);
    const auto second = ZoomSegmentGenerator::generate(*track);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        // Comparing with a segment that has just the id and times copied in shows that every other
        // compared field still has its default. Ids are new on each call, while the times repeat
        // exactly.
        ZoomSegment bare;
        bare.id = first[i].id;
        bare.start = first[i].start;
        bare.end = first[i].end;
        EXPECT_EQ(first[i], bare) << i;
        EXPECT_FALSE(first[i].id.isNull());
        EXPECT_NE(first[i].id, second[i].id);
        EXPECT_EQ(first[i].start, second[i].start);
    }
    EXPECT_NE(first[0].id, first[1].id);
    EXPECT_NEAR(first[1].start, 11.65, 1e-9);
    EXPECT_NEAR(first[1].end, 13.6, 1e-9);
}
