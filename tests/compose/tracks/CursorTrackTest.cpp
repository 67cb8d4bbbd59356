/*
 * Checks how recorded pointer samples become a cursor track and what that track answers for a
 * given time. The helpers wrap a list of {time, x, y} moves in a 1920 by 1080 record and pass it
 * to CursorTrack::fromMetadata(), so a test states little more than its samples. The first tests
 * cover building a track, by copy or by taking the samples, and the later ones the lookups: sample
 * index, interpolation, smoothing, last activity and cursor shape. Expected values are worked out
 * by hand from the samples, so changing a helper's frame size or sample rate shifts them.
 */
#include "compose/tracks/CursorTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace ostrel;

namespace {

// A point width of 960 against 1920 pixels gives a video scale of 2. The 16:9 size also matters to
// lastActive(), which stretches horizontal steps by the aspect.
RecordingMetadata sourceOf(MoveList moves)
{
    RecordingMetadata metadata;
    metadata.moves = std::move(moves);
    metadata.displayWidth = 1920;
    metadata.displayHeight = 1080;
    metadata.displayPointWidth = 960;
    return metadata;
}

// An empty list gives a null pointer, so tests that dereference the result must pass at least one
// sample.
std::shared_ptr<const CursorTrack> trackOf(MoveList moves)
{
    return CursorTrack::fromMetadata(sourceOf(std::move(moves)));
}

// 60 Hz samples moving right at 0.1 per second from x = 0.2, y fixed at 0.5.
std::vector<double> lastActiveTimes(const CursorTrack& track)
{
    // One entry per sample, in order, so that a test can compare the activity of a whole track
    // with a single expected list.
    std::vector<double> times;
    for (std::size_t i = 0; i < track.size(); ++i)
        times.push_back(track.lastActive(i));
    return times;
}

std::shared_ptr<const CursorTrack> steadyTrack(int count)
{
    MoveList moves;
    // Time and x grow together, so the path is a straight line in time: sample 60 lies at 1.0 s
    // and x = 0.3.
    for (int i = 0; i < count; ++i)
        moves.push_back({i / 60.0, 0.2 + 0.1 * i / 60.0, 0.5});
    return trackOf(moves);
}

} // namespace

TEST(CursorTrack, UnusableMetadataGivesNoTrack)
{
    EXPECT_EQ(CursorTrack::fromMetadata(sourceOf({})), nullptr);
    // The same one-sample record is refused as version 1 and accepted as version 2, which shows
    // that the version alone decides here.
    RecordingMetadata firstFormat = sourceOf({{0.0, 0.5, 0.5}});
    firstFormat.version = 1;
    EXPECT_EQ(CursorTrack::fromMetadata(firstFormat), nullptr);
    firstFormat.version = 2;
    EXPECT_NE(CursorTrack::fromMetadata(firstFormat), nullptr);
}

TEST(CursorTrack, TakesSamplesAndDerivedValues)
{
    auto source = sourceOf({{0.0, -0.25, 1.3}, {0.5, 0.4, 0.6}});
    source.clicks = {{0.2, 0.1, 0.2, "left"}};
    source.cursorShapes = std::vector<CursorShape>{{"iVBOR/w==", 16, 16, 1, 2}};
    source.cursorShapeFrames = std::vector<CursorShapeFrame>{{0.0, 0}};
    auto track = CursorTrack::fromMetadata(source);
    ASSERT_NE(track, nullptr);
    // Positions outside the captured area stay as recorded.
    EXPECT_EQ(track->moves(), source.moves);
    EXPECT_EQ(track->clicks(), source.clicks);
    EXPECT_EQ(track->cursorShapes(), *source.cursorShapes);
    EXPECT_EQ(track->shapeFrames(), *source.cursorShapeFrames);
    EXPECT_DOUBLE_EQ(track->videoScale(), 2.0);
    EXPECT_DOUBLE_EQ(track->videoAspect(), 1920.0 / 1080.0);
    // A time before the first sample gives that sample, and its coordinates are not clamped to
    // 0…1.
    EXPECT_EQ(track->interpolated(-1.0), QPointF(-0.25, 1.3));
}

TEST(CursorTrack, TakingTheSamplesBuildsTheSameTrackAndLeavesTheRest)
{
    MoveList moves;
    // Each 90-sample cycle moves for 30 samples by 0.01 and then rests at 0.6 for 60, so the
    // activity times compared below hold both moves and rests.
    for (int i = 0; i < 240; ++i)
        moves.push_back({i / 60.0, i % 90 < 30 ? 0.2 + 0.01 * i : 0.6, 0.5});
    auto source = sourceOf(moves);
    source.clicks = {{0.2, 0.1, 0.2, "left"}};
    source.keys = std::vector<KeyPress>{{0.3, "A", true}};
    source.cursorShapes = std::vector<CursorShape>{{"iVBOR/w==", 16, 16, 1, 2}};
    source.cursorShapeFrames = std::vector<CursorShapeFrame>{{0.0, 0}};
    const auto copied = CursorTrack::fromMetadata(source);

    // Taking changes its argument, so it works on a copy and the source stays whole for the
    // comparisons.
    RecordingMetadata taken = source;
    const auto track = CursorTrack::takeFromMetadata(taken);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->moves(), copied->moves());
    EXPECT_EQ(track->clicks(), copied->clicks());
    EXPECT_EQ(track->cursorShapes(), copied->cursorShapes());
    EXPECT_EQ(track->shapeFrames(), copied->shapeFrames());
    EXPECT_EQ(lastActiveTimes(*track), lastActiveTimes(*copied));
    for (double t : {-1.0, 0.7, 2.0, 9.0})
        EXPECT_EQ(track->position(t, 0.06), copied->position(t, 0.06)) << t;
    // Only the samples left the record; what the editor still reads is there.
    EXPECT_TRUE(taken.moves.empty());
    // With the moves put back the record must equal the source again, which proves that clicks,
    // keys and shapes were left untouched.
    taken.moves = source.moves;
    EXPECT_EQ(taken, source);

    // Without a track nothing is taken.
    source.version = 1;
    // A refused record must keep its moves: the version has to be checked before anything is moved
    // out.
    EXPECT_EQ(CursorTrack::takeFromMetadata(source), nullptr);
    EXPECT_EQ(source.moves, moves);
}

TEST(CursorTrack, ScaleAndAspectFallbacks)
{
    EXPECT_DOUBLE_EQ(CursorTrack::videoScaleFor(2880, 1440), 2.0);
    EXPECT_DOUBLE_EQ(CursorTrack::videoScaleFor(1920, 1920), 1.0);
    // A zero or negative point width cannot be divided by, so the scale falls back to 2. A zero
    // height likewise gives the 16:9 aspect.
    EXPECT_EQ(CursorTrack::videoScaleFor(1920, 0), 2.0);
    EXPECT_EQ(CursorTrack::videoScaleFor(1920, -5), 2.0);
    EXPECT_DOUBLE_EQ(CursorTrack::videoAspectFor(1000, 500), 2.0);
    EXPECT_EQ(CursorTrack::videoAspectFor(1920, 0), 1.7777777777777777);
}

TEST(CursorTrack, SingleSampleAnswersEveryLookupWithIt)
{
    auto track = trackOf({{1.0, 0.3, 0.7}});
    EXPECT_EQ(lastActiveTimes(*track), std::vector<double>{1.0});
    for (double t : {-5.0, 0.999, 1.0, 1.5, 100.0}) {
        EXPECT_EQ(track->interpolated(t), QPointF(0.3, 0.7)) << t;
        EXPECT_EQ(track->position(t, 0.06), QPointF(0.3, 0.7)) << t;
    }
    // Before the first sample the index is -1, although interpolated() still answers with that
    // sample. Callers must handle -1 before using it as an index.
    EXPECT_EQ(track->indexBefore(0.5), -1);
    EXPECT_EQ(track->indexBefore(1.0), 0);
    EXPECT_EQ(track->indexBefore(7.0), 0);
}

TEST(CursorTrack, IndexBeforeTable)
{
    // The index is that of the last sample at or before the time. Samples 2 and 3 share 2.0 s, so
    // a lookup there gives 3, not 2.
    auto track = trackOf({{0.0, 0, 0}, {1.0, 0, 0}, {2.0, 0, 0}, {2.0, 0, 0}, {3.0, 0, 0}, {4.0, 0, 0}});
    struct Case {
        double t;
        std::ptrdiff_t index;
    };
    for (Case c : std::vector<Case>{{-0.1, -1}, {0.0, 0}, {0.5, 0}, {1.0, 1}, {1.99, 1},
             {2.0, 3}, {2.5, 3}, {3.0, 4}, {3.9, 4}, {4.0, 5}, {99.0, 5}})
        EXPECT_EQ(track->indexBefore(c.t), c.index) << c.t;

    // Two samples: everything between them is index 0.
    auto pair = trackOf({{0.0, 0, 0}, {1.0, 0, 0}});
    EXPECT_EQ(pair->indexBefore(0.99), 0);
    EXPECT_EQ(pair->indexBefore(1.0), 1);
}

TEST(CursorTrack, InterpolationTable)
{
    auto track = trackOf({{1.0, 0.0, 0.0}, {2.0, 1.0, 0.5}, {2.0, 0.2, 0.2}, {3.0, 0.4, 0.2}});
    struct Case {
        double t;
        QPointF expected;
    };
    for (Case c : std::vector<Case>{{0.0, {0.0, 0.0}}, {1.0, {0.0, 0.0}}, {1.5, {0.5, 0.25}},
             // Two samples at 2.0: lookups land on the later one and move on from it.
             {2.0, {0.2, 0.2}}, {2.5, {0.3, 0.2}}, {3.0, {0.4, 0.2}}, {9.0, {0.4, 0.2}}}) {
        const QPointF p = track->interpolated(c.t);
        EXPECT_NEAR(p.x(), c.expected.x(), 1e-12) << c.t;
        EXPECT_NEAR(p.y(), c.expected.y(), 1e-12) << c.t;
    }
}

TEST(CursorTrack, SmoothingWithTinySigmaIsInterpolation)
{
    auto track = steadyTrack(120);
    for (double sigma : {0.001, 0.0, -1.0}) {
        // A sigma of 0.001 or less, zero and negative included, skips the averaging, so no
        // division by a zero sigma can occur.
        EXPECT_EQ(track->position(0.51, sigma), track->interpolated(0.51)) << sigma;
    }
}

TEST(CursorTrack, SmoothingAveragesThreeSigmaAroundTime)
{
    // A step from x = 0 to x = 1 at 1.0 s: smoothing with sigma 0.06 blends
    // within about 0.18 s of the step and leaves times farther away alone.
    MoveList moves;
    for (int i = 0; i <= 120; ++i)
        moves.push_back({i / 60.0, i < 60 ? 0.0 : 1.0, 0.5});
    auto track = trackOf(moves);
    // Halfway between sample 59 (x = 0) and sample 60 (x = 1) the weights on both sides are equal,
    // hence 0.5.
    const QPointF atStep = track->position(59.5 / 60.0, 0.06);
    EXPECT_NEAR(atStep.x(), 0.5, 1e-9);
    EXPECT_NEAR(atStep.y(), 0.5, 1e-12);
    // The window reaches three sigma, 0.18 s: 0.52 to 0.88 s here, all before the step. At 1.3 s
    // it starts at 1.12 s, all after it.
    EXPECT_EQ(track->position(0.7, 0.06).x(), 0.0);
    EXPECT_EQ(track->position(1.3, 0.06).x(), 1.0);
    // The step is 0.1 s away, about 1.7 sigma, so just the tail of the window sees x = 1 and the
    // result stays small but above zero.
    const double nearStep = track->position(0.9, 0.06).x();
    EXPECT_GT(nearStep, 0.0);
    EXPECT_LT(nearStep, 0.1);

    // A linear path is unchanged by a symmetric average away from its ends.
    auto steady = steadyTrack(240);
    EXPECT_NEAR(steady->position(2.0, 0.06).x(), steady->interpolated(2.0).x(), 1e-9);
}

TEST(CursorTrack, SmoothingFallsBackWhenWeightsUnderflow)
{
    // The only samples in the window are far away in units of sigma.
    auto track = trackOf({{0.0, 0.0, 0.0}, {10.0, 1.0, 1.0}, {20.0, 0.0, 0.0}});
    // The nearest samples are 5 s away, which is 2500 sigma. A Gaussian weight there is zero in
    // double precision, and the average would be 0 / 0 without the fallback.
    const QPointF p = track->position(5.0, 0.002);
    EXPECT_EQ(p, track->interpolated(5.0));
}

TEST(CursorTrack, LastActiveThreshold)
{
    // Vertical steps carry no aspect stretch, so their distance is exact.
    auto track = trackOf({{0.0, 0.5, 0.0}, {0.1, 0.5, 0.0015}, {0.2, 0.5, 0.0015 + 0.0016},
        {0.3, 0.5, 0.0031}, {0.4, 0.5, 0.0031}});
    // A step of 0.0015 frame heights is still rest, while 0.0016 counts as movement. The first
    // sample has no step before it and reads its own time.
    EXPECT_EQ(lastActiveTimes(*track), (std::vector<double>{0.0, 0.0, 0.2, 0.2, 0.2}));

    // Rests between moves each read the move that began them.
    auto restless = trackOf({{0.0, 0.5, 0.0}, {0.1, 0.5, 0.01}, {0.2, 0.5, 0.01}, {0.3, 0.5, 0.01},
        {0.4, 0.5, 0.02}, {0.5, 0.5, 0.03}, {0.6, 0.5, 0.03}});
    EXPECT_EQ(lastActiveTimes(*restless), (std::vector<double>{0.0, 0.1, 0.1, 0.1, 0.4, 0.5, 0.5}));
}

TEST(CursorTrack, LastActiveStretchesHorizontalSteps)
{
    // 0.001 across a 2:1 frame is 0.002 frame heights: movement.
    auto source = sourceOf({{0.0, 0.5, 0.5}, {0.1, 0.501, 0.5}});
    source.displayWidth = 2000;
    source.displayHeight = 1000;
    auto track = CursorTrack::fromMetadata(source);
    // Without the stretch the step of 0.001 would stay under the threshold and the second entry
    // would be 0.0.
    EXPECT_EQ(lastActiveTimes(*track), (std::vector<double>{0.0, 0.1}));
}

TEST(CursorTrack, SlowDriftNeverCountsAsActivity)
{
    MoveList moves;
    for (int i = 0; i < 600; ++i)
        moves.push_back({i / 60.0, 0.5, 0.5 + 0.001 * i});
    auto track = trackOf(moves);
    // Each step is measured from the sample before it, not from where the rest began. The drift
    // adds up to 0.599, yet no single step passes 0.0015.
    EXPECT_EQ(track->lastActive(track->size() - 1), 0.0);
}

TEST(CursorTrack, CursorShapeIndexTable)
{
    auto source = sourceOf({{0.0, 0, 0}});
    source.cursorShapeFrames = std::vector<CursorShapeFrame>{{1.0, 3}, {2.0, 5}};
    auto track = CursorTrack::fromMetadata(source);
    struct Case {
        double t;
        std::int64_t index;
    };
    // Times before the first frame use its shape, so 0.5 s gives 3. The source sets no shape
    // images, and the recorded index comes back as it is.
    for (Case c : std::vector<Case>{{0.5, 3}, {1.0, 3}, {1.5, 3}, {2.0, 5}, {9.0, 5}})
        EXPECT_EQ(track->cursorShapeIndex(c.t), c.index) << c.t;

    source.cursorShapeFrames = std::vector<CursorShapeFrame>{{4.0, 7}};
    EXPECT_EQ(CursorTrack::fromMetadata(source)->cursorShapeIndex(0.0), 7);
    source.cursorShapeFrames.reset();
    // A recording without shape frames gives no index at all, which callers must tell apart from
    // index 0.
    EXPECT_EQ(CursorTrack::fromMetadata(source)->cursorShapeIndex(1.0), std::nullopt);
}

TEST(CursorTrack, NonFiniteLookupsStayInsideTheTrack)
{
    auto track = steadyTrack(30);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double t : {nan, inf, -inf, 1e300, -1e300}) {
        // For NaN the test fixes the range of the index, not its value: -1 to 29 for the 30
        // samples.
        const std::ptrdiff_t i = track->indexBefore(t);
        EXPECT_GE(i, -1) << t;
        EXPECT_LT(i, 30) << t;
        track->interpolated(t);
        track->position(t, 0.06);
        // Here the odd value is the sigma instead of the time. The results of these three calls
        // are not compared; they only have to return.
        track->position(0.2, t);
    }
    // The track ends at 29/60 s, so 10.0 is already past its end and infinity must clamp to the
    // same last sample.
    EXPECT_EQ(track->interpolated(inf), track->interpolated(10.0));
    EXPECT_EQ(track->interpolated(-inf), track->interpolated(-10.0));
}
