// The card's tilt angles, pose, projection and the guard against edge-on cards.

#include "compose/support/ComposerFixture.h"
#include "compose/support/TrackBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace ostrel {
namespace {

using test::plainComposer;

// The tilt settings are in degrees while tiltAngles() returns radians, so expected values are
// converted with this factor.
constexpr double kDegree = std::numbers::pi / 180;

// Follow mode with the pointer resting at (u, v) all the time.
FrameComposer following(double u, double v)
{
    // The pointer never moves in this track, so tiltRestWhenIdle has to be off; otherwise the idle
    // rule could flatten the card and hide the follow angle under test.
    FrameComposer composer = plainComposer();
    test::TrackBuilder builder;
    builder.rest(0, 10, u, v);
    composer.track = builder.build();
    composer.tiltFollowCursor = true;
    composer.tiltFollowAmount = 1;
    composer.tiltRestWhenIdle = false;
    return composer;
}

TEST(FrameComposerTilt, FixedAnglesGiveAPose)
{
    FrameComposer composer = plainComposer();
    // A tilt this small counts as none, so no pose is built although the value is not zero.
    composer.tiltX = 0.0005;
    EXPECT_FALSE(composer.tiltActive());
    EXPECT_FALSE(composer.tiltPose(1));

    composer.tiltX = 10;
    const auto pose = composer.tiltPose(1);
    ASSERT_TRUE(pose);
    const float c = float(std::cos(10 * kDegree));
    const float s = float(std::sin(10 * kDegree));
    // Floating-point comparison treats -0 and 0 as equal, so the sign of the last component does
    // not matter.
    EXPECT_EQ(pose->axisX, (FloatVector3{1, 0, -0.0f}));
    EXPECT_EQ(pose->axisY, (FloatVector3{0, c, s}));
    EXPECT_EQ(pose->center, (std::array<float, 2>{960, 540}));
    // The distance is a multiple of half the card's width: 3.75 × 960 = 3600.
    EXPECT_FLOAT_EQ(pose->distance, 3.75f * 960);
    // The card's centre stays; a point above it moves towards the viewer.
    EXPECT_EQ(pose->project({960, 540}), QPointF(960, 540));
    // forward × inverse is the identity.
    for (int row = 0; row < 3; ++row) {
        // Both matrices are stored by column, so the first index picks the column. The sum runs
        // along a row of forward and a column of inverse; the entries are floats, hence the loose
        // tolerance.
        for (int column = 0; column < 3; ++column) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += double(pose->forward[k][row]) * pose->inverse[column][k];
            EXPECT_NEAR(sum, row == column ? 1 : 0, 1e-5);
        }
    }
}

TEST(FrameComposerTilt, PerspectiveSetsTheViewingDistance)
{
    FrameComposer composer = plainComposer();
    // Some tilt is needed, because without one tiltPose() returns nothing to read a distance from.
    composer.tiltY = 5;
    // The factor falls from 6 at perspective 0 to 1.5 at 1, with 3.75 midway. Values outside that
    // range are clamped, so -1 acts like 0 and 3 like 1.
    for (auto [perspective, factor] : std::vector<std::pair<double, float>>{{0.5, 3.75f}, {0, 6}, {-1, 6}, {1, 1.5f},
             {3, 1.5f}}) {
        composer.tiltPerspective = perspective;
        EXPECT_FLOAT_EQ(composer.tiltPose(1)->distance, factor * 960) << perspective;
    }
}

TEST(FrameComposerTilt, SegmentTiltFromTheCameraPath)
{
    FrameComposer composer = plainComposer();
    CameraSegment segment;
    segment.start = 2;
    segment.end = 8;
    segment.level = 1.5;
    segment.manualFocus = true;
    segment.tiltDX = 8;
    segment.zoomIn = CameraTransition::smooth(0.8);
    segment.zoomOut = CameraTransition::smooth(0.8);
    composer.cameraTrack = std::make_shared<const CameraTrack>(
        std::vector<CameraSegment>{segment}, nullptr, 10, [](QPointF uv) { return uv; });
    EXPECT_FALSE(composer.tiltActive()); // camera motion is off
    composer.cameraMotionOn = true;
    ASSERT_TRUE(composer.tiltActive());
    // The times cover a moment before the segment and two within it. The expected angle is the
    // camera's own tilt scaled by its weight, and a weight of 0.0001 or less counts as no tilt.
    for (double t : {0.5, 3.0, 5.0}) {
        const CameraTrack::TiltPose segmentTilt = composer.cameraTrack->tilt(t);
        const double expected = segmentTilt.w > 0.0001 ? segmentTilt.w * segmentTilt.x * kDegree : 0;
        EXPECT_NEAR(composer.tiltAngles(t, 1).rx, expected, 1e-12) << t;
    }
    // Guards against a loop that passes only because every expected value was zero.
    EXPECT_GT(composer.tiltAngles(5, 1).rx, 0);
}

TEST(FrameComposerTilt, FollowModeLeansTowardsThePointer)
{
    EXPECT_EQ(following(0.5, 0.5).tiltAngles(5, 1), (FrameComposer::TiltAngles{0, 0}));

    // 0.9 lies 0.4 from the centre, which is 0.8 of the way to the edge. Raised to 1.5 that gives
    // about 0.716, so the lean is about 8.6 of the 12 degrees.
    const double full = 12 * kDegree * std::pow(0.8, 1.5);
    FrameComposer right = following(0.9, 0.5);
    EXPECT_NEAR(right.tiltAngles(5, 1).ry, full, 1e-12);
    EXPECT_NEAR(right.tiltAngles(5, 1).rx, 0, 1e-12);
    // A pointer below the centre gives a negative rx, while one to the right gives a positive ry.
    EXPECT_NEAR(following(0.5, 0.9).tiltAngles(5, 1).rx, -full, 1e-12);

    // Zoom fade: full up to 1.15, half at 1.575, gone from 2.
    EXPECT_NEAR(right.tiltAngles(5, 1.15).ry, full, 1e-12);
    EXPECT_NEAR(right.tiltAngles(5, 1.575).ry, full / 2, 1e-12);
    EXPECT_EQ(right.tiltAngles(5, 2).ry, 0);

    // Edge fade: none within 0.015 of the edge, half at 0.025.
    EXPECT_EQ(following(0.99, 0.5).tiltAngles(5, 1).ry, 0);
    // 0.975 is 0.95 of the way from the centre to the edge, and the edge fade then halves the
    // result.
    EXPECT_NEAR(following(0.975, 0.5).tiltAngles(5, 1).ry, 12 * kDegree * std::pow(0.95, 1.5) / 2, 1e-12);
}

TEST(FrameComposerTilt, FollowRampWaitsForTheEnterAnimation)
{
    FrameComposer composer = following(0.9, 0.5);
    composer.enterAnimation = CardAnimationType::Fade;
    composer.enterDuration = 0.75;
    const double full = 12 * kDegree * std::pow(0.8, 1.5);
    // The follow tilt starts only once the enter animation has ended at 0.75 s. It then takes 0.9
    // s to reach full strength and is at half after 0.45 s.
    EXPECT_EQ(composer.tiltAngles(0.75, 1).ry, 0);
    EXPECT_NEAR(composer.tiltAngles(0.75 + 0.45, 1).ry, full / 2, 1e-12);
    EXPECT_NEAR(composer.tiltAngles(0.75 + 0.9, 1).ry, full, 1e-12);
    // Near the end of the output it eases out again.
    EXPECT_NEAR(composer.tiltAngles(10, 1).ry, 0, 1e-12);
}

TEST(FrameComposerTilt, IdlePointerLetsTheCardRest)
{
    FrameComposer composer = plainComposer();
    test::TrackBuilder builder;
    builder.at(0, 0.5, 0.5).at(1, 0.9, 0.5).rest(1.01, 10, 0.9, 0.5);
    composer.track = builder.build();
    composer.tiltFollowCursor = true;
    composer.tiltFollowAmount = 1;
    composer.tiltRestWhenIdle = true;
    composer.tiltIdleDelay = 2;
    const double stillSince = composer.track->lastActive(composer.track->size() - 1);
    // One second of rest is within the delay of 2 s, so the card still leans. After 3 s the tilt
    // is exactly zero, so easing back takes no longer than a second beyond the delay.
    EXPECT_GT(composer.tiltAngles(stillSince + 1, 1).ry, 0);
    EXPECT_EQ(composer.tiltAngles(stillSince + 3, 1).ry, 0);
    // With no delay, a sample still counts as active for 0.1 s.
    composer.tiltIdleDelay = 0;
    EXPECT_GT(composer.tiltAngles(stillSince + 0.05, 1).ry, 0);
    EXPECT_EQ(composer.tiltAngles(stillSince + 1, 1).ry, 0);
}

TEST(FrameComposerTilt, EdgeOnAnglesStayFinite)
{
    // The cases cover exact edge-on angles, an equivalent turn past 180 degrees, a value just
    // short of 90, a huge number and NaN.
    for (auto [x, y] : std::vector<std::pair<double, double>>{{90, 0}, {0, -90}, {90, 90}, {270, 0}, {-89.99, 45},
             {1e300, 0}, {std::nan(""), 10}}) {
        FrameComposer composer = plainComposer();
        composer.tiltX = x;
        composer.tiltY = y;
        // Glare is switched on so that its fields in the scene record are computed and checked
        // too.
        composer.tiltGlare = true;
        const FrameComposer::TiltAngles angles = composer.tiltAngles(1, 1);
        // Both angles are held within 89 degrees. A NaN would fail here as well, since comparing
        // with it is false.
        EXPECT_LE(std::abs(angles.rx), 89 * kDegree + 1e-12);
        EXPECT_LE(std::abs(angles.ry), 89 * kDegree + 1e-12);
        const Uniforms u = composer.uniforms(1);
        // The record is scanned as plain 4-byte words, which catches a bad value in any field.
        // Flags stored as integers 0 or 1 read as tiny finite floats and do no harm to the check.
        const auto* values = reinterpret_cast<const float*>(&u);
        for (std::size_t i = 0; i < sizeof(Uniforms) / sizeof(float); ++i)
            ASSERT_TRUE(std::isfinite(values[i])) << x << " " << y << " float " << i;
        if (const auto pose = composer.tiltPose(1)) {
            const QPointF projected = pose->project({100, 100});
            EXPECT_TRUE(std::isfinite(projected.x()) && std::isfinite(projected.y()));
        }
    }
}

TEST(FrameComposerTilt, PointsBehindTheViewerStayPut)
{
    FrameComposer composer = plainComposer();
    composer.tiltY = 80;
    composer.tiltPerspective = 1;
    const auto pose = composer.tiltPose(1);
    // The distance is 1.5 × 960 = 1440, while at 80 degrees a point 20000 pixels out is shifted in
    // depth by about 19700. Dividing by the resulting negative depth would mirror the point, so
    // project() returns it unchanged.
    ASSERT_TRUE(pose);
    // Far to the left of the centre, the turned card runs behind the pinhole.
    EXPECT_EQ(pose->project({960 - 20000, 540}), QPointF(960 - 20000, 540));
    EXPECT_NE(pose->project({960 + 100, 540}), QPointF(960 + 100, 540));
}

} // namespace
} // namespace ostrel
