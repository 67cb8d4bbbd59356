#include "compose/tracks/CameraTrack.h"

#include "compose/support/TrackBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace ostrel;
using ostrel::test::TrackBuilder;

namespace {

constexpr double P = CameraTrack::kPeriod;

// A crop of left 0.1, top 0.2, width 0.5, height 0.6.
QPointF cropToVideo(QPointF uv)
{
    return {0.1 + uv.x() * 0.5, 0.2 + uv.y() * 0.6};
}

CameraSegment segment(double start, double end, double level)
{
    CameraSegment s;
    s.id = QUuid::createUuid();
    s.start = start;
    s.end = end;
    s.level = level;
    s.zoomIn = CameraTransition::smooth(0.8);
    s.zoomOut = CameraTransition::smooth(0.8);
    return s;
}

CameraTrack cameraOf(std::vector<CameraSegment> segments, double duration, const CursorTrack* track = nullptr)
{
    return CameraTrack(std::move(segments), track, duration, cropToVideo);
}

std::size_t sampleAt(double t)
{
    return static_cast<std::size_t>(std::llround(t / P));
}

} // namespace

TEST(CameraTrack, SmoothCurveShape)
{
    EXPECT_EQ(CameraTransition::smoothProgress(0.0), 0.0);
    EXPECT_NEAR(CameraTransition::smoothProgress(1.0), 1.0, 1e-12);
    EXPECT_NEAR(CameraTransition::smoothProgress(0.5),
        (1 - std::exp(-3.32) * (1 + 3.32)) / 0.99001431185709, 1e-15);
    double previous = 0;
    for (int i = 1; i <= 100; ++i) {
        const double value = CameraTransition::smoothProgress(i / 100.0);
        EXPECT_GT(value, previous) << i;
        previous = value;
    }
    EXPECT_EQ(CameraTransition::instant().curve(0.0), 1.0);
    EXPECT_EQ(CameraTransition::instant().seconds, P);
    EXPECT_TRUE(CameraTransition::instant().cut);
}

TEST(CameraTrack, WithoutSegmentsOrTrackTheCameraRestsOnTheCardCentre)
{
    const CameraTrack camera = cameraOf({}, 3.0);
    EXPECT_EQ(camera.size(), 182u);
    for (std::size_t k = 0; k < camera.size(); ++k) {
        ASSERT_EQ(camera.zooms()[k], 1.0);
        ASSERT_EQ(camera.targets()[k], 1.0);
        ASSERT_NEAR(camera.fx()[k], 0.35, 1e-12);
        ASSERT_NEAR(camera.fy()[k], 0.5, 1e-12);
        ASSERT_FALSE(camera.snaps()[k]);
        ASSERT_EQ(camera.tilt(static_cast<double>(k) * P), CameraTrack::TiltPose{});
    }
    EXPECT_FALSE(camera.hasTiltPoses());
    EXPECT_TRUE(camera.tiltW().empty());
    EXPECT_FALSE(camera.hasCut(0, 10));
    // Short videos still get a tenth of a second.
    EXPECT_EQ(cameraOf({}, 0.0).size(), 8u);
}

TEST(CameraTrack, SmoothSegmentTiming)
{
    const CameraTrack camera = cameraOf({segment(2.0, 5.0, 2.0)}, 10.0);
    struct Case {
        double t;
        double zoom;
        double target;
    };
    const double rising = 1 + CameraTransition::smoothProgress(0.5);
    const double falling = 2 - CameraTransition::smoothProgress(0.5);
    for (Case c : std::vector<Case>{{1.0, 1, 1}, {2.0, 1, 2}, {2.4, rising, 2}, {2.8, 2, 2}, {3.5, 2, 2},
             {4.2, 2, 2}, {4.6, falling, 2}, {5.0, 1, 2}, {8.0, 1, 2}}) {
        const CameraTrack::State state = camera.evaluate(c.t);
        EXPECT_NEAR(state.zoom, c.zoom, 1e-9) << c.t;
        EXPECT_EQ(state.zoomTarget, c.target) << c.t;
    }
    // The target turns at the segment's first sample, not before.
    EXPECT_EQ(camera.targets()[sampleAt(2.0) - 1], 1.0);
    // Rising all through the zoom-in, falling all through the zoom-out.
    for (double t = 2.0; t < 2.8 - P; t += P)
        EXPECT_LT(camera.evaluate(t).zoom, camera.evaluate(t + P).zoom) << t;
    for (double t = 4.2 + P; t < 5.0 - P; t += P)
        EXPECT_GT(camera.evaluate(t).zoom, camera.evaluate(t + P).zoom) << t;
    EXPECT_FALSE(camera.hasCut(0, 10));
}

TEST(CameraTrack, ShortSegmentScalesItsTransitions)
{
    // 0.8 + 0.8 into 1.0 s: both become 0.5 s.
    const CameraTrack camera = cameraOf({segment(3.0, 4.0, 3.0)}, 10.0);
    const double half = CameraTransition::smoothProgress(0.5);
    EXPECT_NEAR(camera.evaluate(3.25).zoom, 1 + 2 * half, 1e-9);
    EXPECT_NEAR(camera.evaluate(3.5).zoom, 3.0, 1e-9);
    EXPECT_NEAR(camera.evaluate(3.75).zoom, 1 + 2 * (1 - half), 1e-9);

    // Unequal transitions keep their proportion: 0.2 + 0.6 into 0.4 s.
    CameraSegment uneven = segment(3.0, 3.4, 2.0);
    uneven.zoomIn = CameraTransition::smooth(0.2);
    uneven.zoomOut = CameraTransition::smooth(0.6);
    const CameraTrack scaled = cameraOf({uneven}, 10.0);
    EXPECT_NEAR(scaled.evaluate(3.05).zoom, 1 + half, 1e-9);
    EXPECT_NEAR(scaled.evaluate(3.1).zoom, 2.0, 1e-9);
    EXPECT_NEAR(scaled.evaluate(3.25).zoom, 2 - half, 1e-9);
}

TEST(CameraTrack, LevelsBelowOneNeverZoomOut)
{
    const CameraTrack camera = cameraOf({segment(1.0, 3.0, 0.5)}, 5.0);
    for (std::size_t k = 0; k < camera.size(); ++k) {
        ASSERT_EQ(camera.zooms()[k], 1.0) << k;
        ASSERT_EQ(camera.targets()[k], 1.0) << k;
    }
}

TEST(CameraTrack, InstantTransitionsAreCuts)
{
    CameraSegment cut = segment(2.005, 5.005, 2.0);
    cut.zoomIn = CameraTransition::instant();
    cut.zoomOut = CameraTransition::instant();
    const CameraTrack camera = cameraOf({cut}, 10.0);
    const std::size_t first = sampleAt(2.0) + 1;
    EXPECT_EQ(camera.zooms()[first - 1], 1.0);
    EXPECT_EQ(camera.zooms()[first], 2.0);
    EXPECT_TRUE(camera.snaps()[first]);
    EXPECT_FALSE(camera.snaps()[first + 1]);
    // Just before the cut the zoom is not blended into it.
    EXPECT_EQ(camera.evaluate((first - 0.5) * P).zoom, 1.0);
    EXPECT_EQ(camera.tilt((first - 0.5) * P), CameraTrack::TiltPose{});
    EXPECT_EQ(camera.evaluate((first + 0.5) * P).zoom, 2.0);

    // The zoom-out's one frame is a cut too.
    const std::size_t last = sampleAt(5.0);
    EXPECT_TRUE(camera.snaps()[last]);
    EXPECT_EQ(camera.zooms()[last], 1.0);
    EXPECT_EQ(camera.zooms()[last - 1], 2.0);
    // The jump's speed does not fling the spring.
    EXPECT_EQ(camera.zooms()[last + 1], 1.0);

    struct Case {
        double a;
        double b;
        bool cut;
    };
    const double firstTime = first * P;
    // The sample at or just before the earlier time is not examined.
    for (Case c : std::vector<Case>{{2.0, 2.02, true}, {2.0, 2.01, false}, {firstTime + 1e-9, 2.1, false},
             {firstTime - 0.001, firstTime + 1e-9, true}, {3.0, 4.9, false}, {4.9, 5.1, true}, {-5, 0, false},
             {0, 100, true}}) {
        EXPECT_EQ(camera.hasCut(c.a, c.b), c.cut) << c.a << " " << c.b;
        EXPECT_EQ(camera.hasCut(c.b, c.a), c.cut) << c.b << " " << c.a;
    }
}

TEST(CameraTrack, FixedFocusGoesThroughTheCardMapping)
{
    CameraSegment centred = segment(1.0, 3.0, 2.0);
    centred.manualFocus = true;
    centred.focus = cropToVideo({0.5, 0.5});
    CameraSegment corner = segment(5.0, 7.0, 2.0);
    corner.manualFocus = true;
    corner.focus = cropToVideo({0.2, 0.8});
    // Without a cursor track an automatic segment is fixed as well.
    CameraSegment automatic = segment(9.0, 11.0, 2.0);
    automatic.focus = cropToVideo({0.9, 0.1});
    const CameraTrack camera = cameraOf({corner, automatic, centred}, 12.0);
    for (auto [t, expected] : std::vector<std::pair<double, QPointF>>{
             {2.0, {0.35, 0.5}}, {6.0, {0.2, 0.68}}, {10.0, {0.55, 0.26}}}) {
        const QPointF focus = camera.evaluate(t).focus;
        EXPECT_NEAR(focus.x(), expected.x(), 1e-9) << t;
        EXPECT_NEAR(focus.y(), expected.y(), 1e-9) << t;
    }
    // Each segment starts un-zoomed, so the focus jumps at its first sample.
    EXPECT_NEAR(camera.fx()[sampleAt(5.0)], 0.2, 1e-12);
    EXPECT_NEAR(camera.fy()[sampleAt(5.0)], 0.68, 1e-12);

    // With a track, a manual segment still holds its point.
    auto track = TrackBuilder().at(0.0, 0.9, 0.9).at(12.0, 0.1, 0.1).build();
    const CameraTrack tracked = cameraOf({corner}, 12.0, track.get());
    EXPECT_NEAR(tracked.evaluate(6.0).focus.x(), 0.2, 1e-9);
}

TEST(CameraTrack, FocusGlidesWhenANewSegmentStartsZoomedIn)
{
    // The first segment ends mid-way through a very short zoom-out, so the
    // second begins while the zoom is still well above 1.05.
    CameraSegment first = segment(2.0, 3.005, 10.0);
    first.zoomOut = CameraTransition::smooth(0.05);
    first.manualFocus = true;
    first.focus = {0.2, 0.2};
    CameraSegment second = segment(3.006, 6.0, 2.0);
    second.manualFocus = true;
    second.focus = {0.8, 0.8};
    const CameraTrack camera = cameraOf({first, second}, 8.0);
    const std::size_t start = sampleAt(3.0) + 1;
    ASSERT_GT(camera.zooms()[start - 1], 1.05);
    EXPECT_LT(camera.fx()[start], 0.25);
    EXPECT_GT(camera.fx()[start + 45], 0.75);
}

TEST(CameraTrack, FollowsThePointerButHoldsStillWhileZoomingOut)
{
    // The pointer sweeps right at 0.2 per second and never rests.
    TrackBuilder builder;
    for (int i = 0; i <= 600; ++i)
        builder.at(i / 60.0, 0.1 + 0.2 * i / 600.0 * 10, 0.5);
    auto track = builder.build();
    const CameraTrack camera = cameraOf({segment(1.0, 5.0, 2.0)}, 10.0, track.get());
    // In the hold the focus trails the pointer closely.
    EXPECT_NEAR(camera.evaluate(3.0).focus.x(), track->position(3.0, 0.06).x(), 0.08);
    // While the zoom falls from about 1.6 to 1.03 the pointer moves 0.09;
    // the focus only coasts.
    const double travelled = camera.evaluate(4.85).focus.x() - camera.evaluate(4.4).focus.x();
    EXPECT_LT(std::abs(travelled), 0.025);
    // After the zoom-out it follows the pointer again.
    EXPECT_NEAR(camera.evaluate(8.0).focus.x(), track->position(8.0, 0.06).x(), 0.08);
}

TEST(CameraTrack, RestPointsMoveTheAnchorOnlyWhenFarEnough)
{
    // The pointer rests at (0.3, 0.3) throughout; clicks at (0.3, 0.32),
    // 0.02 away, and at (0.3, 0.5).
    auto track = TrackBuilder()
                     .rest(0.0, 12.0, 0.3, 0.3)
                     .click(4.0, 0.3, 0.32)
                     .click(9.0, 0.3, 0.5)
                     .build();
    const CameraTrack camera = cameraOf({segment(1.0, 6.0, 2.0), segment(7.0, 12.0, 2.0)}, 12.0, track.get());
    // The near click does not move the anchor inside the first segment ...
    EXPECT_NEAR(camera.evaluate(5.0).focus.y(), 0.3, 1e-6);
    // ... but a segment change takes it.
    EXPECT_NEAR(camera.evaluate(8.5).focus.y(), 0.32, 1e-3);
    // The far click moves it, 0.3 s ahead of time.
    EXPECT_NEAR(camera.evaluate(11.0).focus.y(), 0.5, 1e-3);
    EXPECT_GT(camera.evaluate(9.0).focus.y(), 0.33);
}

TEST(CameraTrack, TiltPoses)
{
    CameraSegment tilted = segment(1.0, 4.0, 2.0);
    tilted.tiltDX = 6;
    const CameraTrack camera = cameraOf({tilted, segment(5.0, 8.0, 2.0)}, 10.0);
    EXPECT_TRUE(camera.hasTiltPoses());
    EXPECT_EQ(camera.tilt(2.5), (CameraTrack::TiltPose{1, 6, 0}));
    const CameraTrack::TiltPose rising = camera.tilt(1.4);
    EXPECT_NEAR(rising.w, CameraTransition::smoothProgress(0.5), 1e-9);
    EXPECT_EQ(camera.tilt(6.0), CameraTrack::TiltPose{});
    EXPECT_EQ(camera.tilt(0.5), CameraTrack::TiltPose{});

    CameraSegment flat = segment(1.0, 4.0, 2.0);
    flat.tiltDX = 0;
    flat.tiltDY = 0;
    EXPECT_FALSE(cameraOf({flat}, 10.0).hasTiltPoses());
}

TEST(CameraTrack, CustomCurveIsUsed)
{
    CameraSegment linear = segment(1.0, 4.0, 3.0);
    linear.zoomIn = CameraTransition::custom(1.0, [](double q) { return q; });
    const CameraTrack camera = cameraOf({linear}, 10.0);
    EXPECT_NEAR(camera.evaluate(1.25).zoom, 1.5, 1e-9);
    EXPECT_NEAR(camera.evaluate(1.5).zoom, 2.0, 1e-9);
    // The zoom-out is its own transition here: smooth.
    EXPECT_NEAR(camera.evaluate(3.6).zoom, 3 - 2 * CameraTransition::smoothProgress(0.5), 1e-9);
}

TEST(CameraTrack, LookupsOutsideTheTrackClamp)
{
    const CameraTrack camera = cameraOf({segment(0.0, 2.0, 2.0)}, 3.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const CameraTrack::State atZero = camera.evaluate(0.0);
    for (double t : {-1.0, -inf, nan}) {
        EXPECT_EQ(camera.evaluate(t).zoom, atZero.zoom) << t;
        EXPECT_EQ(camera.evaluate(t).focus, atZero.focus) << t;
    }
    const CameraTrack::State atEnd = camera.evaluate((camera.size() - 1) * P);
    for (double t : {100.0, 1e300, inf}) {
        EXPECT_EQ(camera.evaluate(t).zoom, atEnd.zoom) << t;
        EXPECT_EQ(camera.tilt(t), camera.tilt(100.0)) << t;
        EXPECT_FALSE(camera.hasCut(t, nan));
    }
}

TEST(CameraTrack, LengthIsBoundedByTheVideo)
{
    const std::size_t oneMinute = 60 * 60 + 2;
    const std::size_t aDay = static_cast<std::size_t>(CameraTrack::kLongestDurationSeconds * 60) + 2;
    struct Case {
        const char* name;
        double duration;
        double lastPointer;
        double lastEnd;
        std::size_t samples;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : std::vector<Case>{
             {"duration", 60.0, 0, 0, oneMinute},
             {"late pointer within the margin", 60.0, 61.0, 0, 61 * 60 + 2},
             {"segment end far past the video", 60.0, 0, 1e300, oneMinute + 120},
             {"pointer time far past the video", 60.0, 1e300, 0, oneMinute + 120},
             {"infinite end", 60.0, 0, inf, oneMinute + 120},
             // An unknown duration bounds nothing but a day: the segments
             // and the pointer decide.
             {"unknown duration", 0, 0, 90.0, 90 * 60 + 2},
             {"unknown duration, late pointer", 0, 95.0, 90.0, 95 * 60 + 2},
             {"unknown duration, endless segment", 0, 0, 1e300, aDay},
             {"not-a-number duration", nan, 30.0, 30.0, 30 * 60 + 2},
             {"infinite duration", inf, 30.0, 0, 30 * 60 + 2},
             {"absurd duration", 1e300, 0, 30.0, 30 * 60 + 2},
             {"negative duration", -5.0, 1.0, 0, 62},
             {"nothing at all", 0, 0, 0, 8},
             {"tiny duration", 0.01, 0, 0, 8},
         })
        EXPECT_EQ(CameraTrack::sampleCountFor(c.duration, c.lastPointer, c.lastEnd), c.samples) << c.name;

    // A crafted project: segments with non-finite times are left out, a huge
    // end does not stretch the path.
    CameraSegment broken = segment(std::numeric_limits<double>::quiet_NaN(), 5.0, 2.0);
    CameraSegment endless = segment(1.0, 1e300, 2.0);
    CameraSegment infinite = segment(1.0, inf, 2.0);
    const CameraTrack camera = cameraOf({broken, endless, infinite}, 10.0);
    EXPECT_EQ(camera.size(), 12u * 60 + 2);
    EXPECT_NEAR(camera.evaluate(5.0).zoom, 2.0, 1e-9);
    // An unknown duration: the segment decides.
    EXPECT_EQ(cameraOf({segment(1.0, 30.0, 2.0)}, nan).size(), 30u * 60 + 2);
}

namespace {

ZoomSegment timelineSegment(double start, double end)
{
    ZoomSegment s;
    s.start = start;
    s.end = end;
    return s;
}

} // namespace

TEST(CameraTrack, ReadsTimelineSegmentsWithTheirDefaults)
{
    // Level from the default, smooth 0.8 s transitions.
    const CameraTrack bare({timelineSegment(2.0, 5.0)}, 2.5, nullptr, 10.0, cropToVideo);
    EXPECT_NEAR(bare.evaluate(2.4).zoom, 1 + 1.5 * CameraTransition::smoothProgress(0.5), 1e-9);
    EXPECT_NEAR(bare.evaluate(3.0).zoom, 2.5, 1e-9);
    EXPECT_EQ(bare.evaluate(3.0).zoomTarget, 2.5);

    // An own level wins; a level below 1 holds at 1 but never zooms out.
    ZoomSegment own = timelineSegment(2.0, 5.0);
    own.level = 0.5;
    const CameraTrack low({own}, 2.5, nullptr, 10.0, cropToVideo);
    EXPECT_EQ(low.evaluate(3.0).zoom, 1.0);
    EXPECT_EQ(low.evaluate(3.0).zoomTarget, 1.0);
    EXPECT_EQ(CameraTrack({timelineSegment(2.0, 5.0)}, 0.8, nullptr, 10.0, cropToVideo).evaluate(3.0).zoom, 1.0);
}

TEST(CameraTrack, TimelineTransitionKinds)
{
    // Custom without a curve of its own: (0.42, 0) – (0.58, 1), symmetric.
    ZoomSegment custom = timelineSegment(2.0, 6.0);
    custom.level = 3;
    custom.inAnim = ZoomAnim::Custom;
    custom.inDuration = 1.0;
    const CameraTrack eased({custom}, 2.0, nullptr, 10.0, cropToVideo);
    EXPECT_NEAR(eased.evaluate(2.5).zoom, 2.0, 1e-3);
    EXPECT_NEAR(eased.evaluate(2.25).zoom, 1 + 2 * 0.1292, 2e-3);
    // The zoom-out matches the zoom-in: the same curve, reversed in time.
    EXPECT_NEAR(eased.evaluate(5.75).zoom, 1 + 2 * 0.1292, 2e-3);

    // A zoom-out of its own: instant, so the segment's last sample is a cut.
    ZoomSegment cutOut = timelineSegment(2.0, 5.005);
    cutOut.level = 2;
    cutOut.outMatchesIn = false;
    cutOut.outAnim = ZoomAnim::Instant;
    cutOut.outDuration = 3.0;
    const CameraTrack cut({cutOut}, 2.0, nullptr, 10.0, cropToVideo);
    EXPECT_TRUE(cut.snaps()[sampleAt(5.0)]);
    EXPECT_EQ(cut.zooms()[sampleAt(5.0) - 1], 2.0);
    EXPECT_FALSE(cut.hasCut(0, 4.9));

    // Durations below 0.05 s count as 0.05 s.
    ZoomSegment quick = timelineSegment(2.0, 5.0);
    quick.level = 2;
    quick.inDuration = 0.001;
    const CameraTrack fast({quick}, 2.0, nullptr, 10.0, cropToVideo);
    EXPECT_GT(fast.zooms()[sampleAt(2.0) + 1], 1.1);
    EXPECT_LT(fast.zooms()[sampleAt(2.0) + 1], 1.9);
    EXPECT_NEAR(fast.zooms()[sampleAt(2.0) + 3], 2.0, 1e-9);
    // ... and the zoom-out copies the zoom-in.
    EXPECT_NEAR(fast.zooms()[sampleAt(5.0) - 3], 2.0, 1e-9);
    EXPECT_LT(fast.zooms()[sampleAt(5.0) - 1], 1.9);
}

TEST(CameraTrack, TimelineFocusAndTilt)
{
    auto track = TrackBuilder().rest(0.0, 10.0, 0.9, 0.1).build();
    ZoomSegment manual = timelineSegment(1.0, 3.0);
    manual.mode = ZoomSegment::Mode::Manual;
    manual.focusX = 0.2;
    ZoomSegment automatic = timelineSegment(5.0, 7.0);
    automatic.mode = ZoomSegment::Mode::Auto;
    automatic.focusX = 0.2;
    automatic.tiltDY = -4;
    const CameraTrack camera({automatic, manual}, 2.0, track.get(), 10.0, cropToVideo);
    // Manual: (0.2, absent → 0.5) through the crop.
    EXPECT_NEAR(camera.evaluate(2.0).focus.x(), 0.2, 1e-9);
    EXPECT_NEAR(camera.evaluate(2.0).focus.y(), 0.5, 1e-9);
    // Automatic with a pointer: the pointer's rest, not the stored focus.
    EXPECT_NEAR(camera.evaluate(6.0).focus.x(), 0.9, 1e-6);
    EXPECT_NEAR(camera.evaluate(6.0).focus.y(), 0.1, 1e-6);
    EXPECT_TRUE(camera.hasTiltPoses());
    EXPECT_EQ(camera.tilt(6.0), (CameraTrack::TiltPose{1, 0, -4}));
    EXPECT_EQ(camera.tilt(2.0), CameraTrack::TiltPose{});

    // Without a pointer the automatic segment holds its stored focus.
    const CameraTrack still({automatic}, 2.0, nullptr, 10.0, cropToVideo);
    EXPECT_NEAR(still.evaluate(6.0).focus.x(), 0.2, 1e-9);
}
