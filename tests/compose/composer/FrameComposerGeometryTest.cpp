// Crop, card layout, output timeline, virtual camera, card animation and the
// looping pointer.

#include "compose/support/ComposerFixture.h"
#include "compose/support/TrackBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ostrel {
namespace {

using test::plainComposer;

TEST(FrameComposerGeometry, CropKeepsAMinimumWindowAboutTheMiddle)
{
    struct Case {
        double left, right, top, bottom;
        QRectF expected;
    };
    // At least 0.05 of each axis stays, centred on what the two cuts leave. In the third case the
    // edges are 0.5 and 1 − 0.48 = 0.52, only 0.02 apart, so the window sits about 0.51 and starts
    // at 0.51 − 0.025 = 0.485.
    for (const Case& c : std::vector<Case>{
             {0, 0, 0, 0, {0, 0, 1, 1}},
             {0.1, 0.2, 0.25, 0.05, {0.1, 0.25, 0.7, 0.7}},
             {0.5, 0.48, 0, 0, {0.485, 0, 0.05, 1}},
             {0, 0, 0.9, 0.9, {0, 0.475, 1, 0.05}},
         }) {
        FrameComposer composer = plainComposer();
        composer.cropLeft = c.left;
        composer.cropRight = c.right;
        composer.cropTop = c.top;
        composer.cropBottom = c.bottom;
        const QRectF crop = composer.crop();
        EXPECT_NEAR(crop.x(), c.expected.x(), 1e-12);
        EXPECT_NEAR(crop.y(), c.expected.y(), 1e-12);
        EXPECT_NEAR(crop.width(), c.expected.width(), 1e-12);
        EXPECT_NEAR(crop.height(), c.expected.height(), 1e-12);
    }
}

TEST(FrameComposerGeometry, CardLayout)
{
    FrameComposer composer = plainComposer();
    composer.paddingFraction = 0.05; // 54 pixels on each side
    FrameComposer::Geometry geo = composer.geometry();
    // The height is the tighter fit: (1080 − 108) / 1080 = 0.9, against 1812 / 1920 across. The
    // width left over, 1920 − 1728 = 192, is the slack that the position shares out, 96 on each
    // side at the centre.
    EXPECT_DOUBLE_EQ(geo.scale, 0.9);
    EXPECT_DOUBLE_EQ(geo.size.width(), 1728);
    EXPECT_DOUBLE_EQ(geo.size.height(), 972);
    EXPECT_DOUBLE_EQ(geo.origin.x(), 96);
    EXPECT_DOUBLE_EQ(geo.origin.y(), 54);

    // Position 3 counts as 1.5: the card passes the right edge by a quarter of the slack.
    composer.positionX = 3;
    composer.positionY = -1;
    geo = composer.geometry();
    // A position p puts the origin at (1 + p) / 2 of the slack, so 1.5 gives 1.25 × 192 = 240, and
    // −1 gives the top edge.
    EXPECT_DOUBLE_EQ(geo.origin.x(), 2.5 * 192 * 0.5);
    EXPECT_DOUBLE_EQ(geo.origin.y(), 0);

    // A card as wide as the canvas ignores its horizontal position.
    composer.paddingFraction = 0;
    geo = composer.geometry();
    EXPECT_DOUBLE_EQ(geo.origin.x(), 0);
    EXPECT_DOUBLE_EQ(geo.size.width(), 1920);

    // A card larger than the canvas (negative padding) has no slack.
    composer.paddingFraction = -0.1;
    composer.positionX = 1;
    composer.positionY = 1;
    geo = composer.geometry();
    EXPECT_GT(geo.size.width(), 1920);
    EXPECT_DOUBLE_EQ(geo.origin.x(), 0);
    // Without the rule, position 1 would multiply a negative slack and pull the origin off the
    // canvas.
    EXPECT_DOUBLE_EQ(geo.origin.y(), 0);
}

TEST(FrameComposerGeometry, FloorsKeepTheLayoutFinite)
{
    FrameComposer composer = plainComposer();
    composer.paddingFraction = 0.6; // W − pad < 1
    FrameComposer::Geometry geo = composer.geometry();
    // Padding asks for 2 × 648 = 1296 of 1080 pixels, so the height left is held at 1 and the
    // width follows from the video's shape.
    EXPECT_DOUBLE_EQ(geo.size.height(), 1);
    EXPECT_DOUBLE_EQ(geo.size.width(), 1920.0 / 1080);

    composer.paddingFraction = 0;
    composer.insetPx = -1000; // floored at −0.45 × 1080
    geo = composer.geometry();
    // The inset in the geometry is already scaled to the card; dividing by the scale brings it
    // back to the unit of insetPx.
    EXPECT_NEAR(geo.inset / geo.scale, -486, 1e-9);
    EXPECT_GT(geo.scale, 0);

    // Both sizes are divisors in the layout, so zeros would turn into infinities or NaN that
    // spread from the scale into the camera's focus.
    composer.canvasSize = {0, 0};
    composer.videoSize = {0, 0};
    geo = composer.geometry();
    EXPECT_TRUE(std::isfinite(geo.scale));
    EXPECT_TRUE(std::isfinite(composer.camera(1, geo).focus.x()));
}

TEST(FrameComposerGeometry, OutputTimelinePlaysTheClipsBackToBackAtTheirSpeeds)
{
    FrameComposer composer = plainComposer();
    composer.clips = {Clip{QUuid::createUuid(), 2, 4, 2.0}, Clip{QUuid::createUuid(), 6, 8, std::nullopt},
        Clip{QUuid::createUuid(), 9, 10, 0.0}};
    EXPECT_DOUBLE_EQ(composer.outputLength(), 1 + 2 + 100); // a speed of 0 plays at 0.01
    // Source times outside the clips hold the nearest output time already reached: 5 lies in the
    // gap after the first clip and stays at 1, and 20 stays at the full 103. Inside the last clip,
    // 9.5 is 1 + 2 + 0.5 / 0.01 = 53.
    for (auto [source, output] : std::vector<std::pair<double, double>>{
             {0, 0}, {3, 0.5}, {5, 1}, {7, 2}, {9.5, 53}, {20, 103}}) {
        EXPECT_DOUBLE_EQ(composer.outputTime(source), output) << source;
    }
}

TEST(FrameComposerGeometry, CameraWithoutATrackUsesTheManualZoomAndFocus)
{
    FrameComposer composer = plainComposer();
    const FrameComposer::Geometry geo = composer.geometry();
    composer.manualFocus = {0.1, 0.9};
    EXPECT_EQ(composer.camera(1, geo).focus, QPointF(960, 540)); // no zoom: focus is the centre

    composer.manualZoom = 2;
    composer.manualFocus = {0.25, 0.25};
    const FrameComposer::Camera cam = composer.camera(1, geo);
    EXPECT_DOUBLE_EQ(cam.zoom, 2);
    // The zoomed card overfills the canvas by 100 %: the target stays put on screen.
    const QPointF target(480, 270);
    // The focus is the canvas point shown at the centre, not the target itself. For the target to
    // stay at 480 with zoom 2, the focus must be 720: 960 + (480 − 720) × 2 = 480.
    const QPointF screen = QPointF(960, 540) + (target - cam.focus) * cam.zoom;
    EXPECT_NEAR(screen.x(), 480, 1e-9);
    EXPECT_NEAR(screen.y(), 270, 1e-9);

    // A zoomed card that still fits the canvas zooms about the centre.
    composer.paddingFraction = 0.3;
    // The card is 768 × 432 with this padding, and 1152 × 648 once zoomed, still inside the
    // canvas, so the manual focus of 0.25 has no say.
    composer.manualZoom = 1.5;
    EXPECT_EQ(composer.camera(1, composer.geometry()).focus, QPointF(960, 540));
}

TEST(FrameComposerGeometry, TrackFocusIsClampedInCropSpace)
{
    // A track may point outside the video, but by no more than half its size: 2.0 is held at 1.5
    // and −1 at −0.5, while 1.2 passes unchanged.
    for (auto [videoX, cropX] : std::vector<std::pair<double, double>>{{1.2, 1.2}, {2.0, 1.5}, {-1, -0.5}}) {
        FrameComposer composer = plainComposer();
        composer.cameraTrack = test::fixedCamera(0, 10, 4, {videoX, 0.5});
        const FrameComposer::Geometry geo = composer.geometry();
        const FrameComposer::Camera cam = composer.camera(5, geo);
        EXPECT_DOUBLE_EQ(cam.zoom, 4);
        // Overfilled by far more than 30 %: the target point stays put on screen.
        const double target = 1920 * cropX;
        // With the target at 1.5 × 1920 = 2880 the focus comes out at 2400, since 960 + (2880 −
        // 2400) × 4 = 2880.
        EXPECT_NEAR(960 + (target - cam.focus.x()) * cam.zoom, target, 1e-6) << videoX;
    }
}

TEST(FrameComposerGeometry, EffectParamsTable)
{
    struct Case {
        CardAnimationType type;
        double eased;
        SlideDirection direction;
        FrameComposer::EffectParams expected;
    };
    using T = CardAnimationType;
    using D = SlideDirection;
    // The eased value runs from 0 (away) to 1 (in place) and may overshoot. Slide's offset is 1.15
    // × (1 − eased) along its direction, with up and left negative. Scale goes from 0.85 to 1, so
    // 1.1 gives 0.85 + 0.15 × 1.1 = 1.015, while its alpha stops at 1.
    for (const Case& c : std::vector<Case>{
             {T::None, 0, D::Down, {1, 1, {0, 0}}},
             {T::Fade, 0.3, D::Down, {0.3, 1, {0, 0}}},
             {T::Slide, 0, D::Up, {1, 1, {0, -1.15}}},
             {T::Slide, 0.5, D::Left, {1, 1, {-0.575, 0}}},
             {T::Slide, 0, D::Right, {1, 1, {1.15, 0}}},
             {T::Scale, 1.1, D::Down, {1, 1.015, {0, 0}}},
             {T::Scale, 0, D::Down, {0, 0.85, {0, 0}}},
             {T::Rise, 0.5, D::Down, {0.5, 0.96, {0, 0.04}}},
         }) {
        const auto params = FrameComposer::effectParams(c.type, c.eased, c.direction);
        EXPECT_NEAR(params.alpha, c.expected.alpha, 1e-12);
        EXPECT_NEAR(params.scale, c.expected.scale, 1e-12);
        EXPECT_NEAR(params.offset.width(), c.expected.offset.width(), 1e-12);
        EXPECT_NEAR(params.offset.height(), c.expected.offset.height(), 1e-12);
    }
}

TEST(FrameComposerGeometry, CardEffectFollowsTheOutputTimeline)
{
    FrameComposer composer = plainComposer();
    EXPECT_EQ(composer.cardEffect(0), CardEffect{});

    composer.enterAnimation = CardAnimationType::Fade;
    composer.enterEasing = CardEasing::Linear;
    composer.clips = {Clip{QUuid::createUuid(), 2, 12, 2.0}};
    // Source 2.75 is output 0.375: half way through a 0.75 s fade.
    EXPECT_NEAR(composer.cardEffect(2.75).alpha, 0.5, 1e-12);
    EXPECT_NEAR(composer.cardEffect(2.75).visibility, 0.5, 1e-12);
    // Source 5 is output 1.5, well past the fade.
    EXPECT_DOUBLE_EQ(composer.cardEffect(5).alpha, 1);

    composer.exitAnimation = CardAnimationType::Slide;
    composer.exitEasing = CardEasing::Linear;
    composer.exitDirection = SlideDirection::Left;
    // Output 4.625 of 5: half of the 0.75 s exit left.
    const CardEffect leaving = composer.cardEffect(11.25);
    // A slide never changes alpha, so visibility is what carries its progress to overlays that
    // must fade with the card. The offset is −1.15 × 0.5.
    EXPECT_DOUBLE_EQ(leaving.alpha, 1);
    EXPECT_NEAR(leaving.offset.width(), -0.575, 1e-12);
    EXPECT_NEAR(leaving.visibility, 0.5, 1e-12);

    // A hold plays the animation outside the clips; overrides drive it there.
    composer.enterHold = true;
    // Source 2 is output 0, where the fade would give alpha 0 if the hold had not moved it off the
    // clips.
    EXPECT_DOUBLE_EQ(composer.cardEffect(2).alpha, 1);
    composer.enterProgressOverride = 0.25;
    EXPECT_DOUBLE_EQ(composer.cardEffect(5).alpha, 0.25);

    // An output of 0.01 s or less animates nothing.
    composer.enterHold = false;
    // A leftover override or hold would decide the result in place of the short output that this
    // case is about.
    composer.enterProgressOverride.reset();
    composer.clips = {Clip{QUuid::createUuid(), 2, 2.01, std::nullopt}};
    EXPECT_EQ(composer.cardEffect(2), CardEffect{});

    // Only the opacity is capped when an easing overshoots.
    composer = plainComposer();
    composer.enterAnimation = CardAnimationType::Scale;
    composer.enterEasing = CardEasing::Spring;
    // At 0.6 s of the 0.75 s entry the spring is past its end value, which shows in the scale but
    // not in alpha or visibility.
    const CardEffect spring = composer.cardEffect(0.6);
    EXPECT_GT(spring.scale, 1);
    EXPECT_DOUBLE_EQ(spring.alpha, 1);
    EXPECT_DOUBLE_EQ(spring.visibility, 1);
}

TEST(FrameComposerGeometry, LoopingPointerGlidesBackToItsStart)
{
    test::TrackBuilder builder;
    builder.at(0, 0.1, 0.1).at(20, 0.9, 0.9);
    struct Case {
        double length;
        double blendFrom; // output time; < 0 for no blending
    };
    // Blending takes the last 0.8 s of 4 s, a fifth of the length, but only 1.2 s of 10 s. The 0.4
    // s clip is too short to blend and keeps its raw end position.
    for (const Case& c : std::vector<Case>{{4, 3.2}, {10, 8.8}, {0.4, -1}}) {
        FrameComposer composer = plainComposer();
        composer.track = builder.build();
        composer.loopCursor = true;
        // The clip starts at source 1 and plays at normal speed, so output time t is source time 1
        // + t in the checks below.
        composer.clips = {Clip{QUuid::createUuid(), 1, 1 + c.length, std::nullopt}};
        const QPointF start = composer.track->position(1, 0);
        const QPointF end = composer.track->position(1 + c.length, 0);
        if (c.blendFrom < 0) {
            EXPECT_EQ(composer.visibleCursorUV(1 + c.length), end);
            continue;
        }
        EXPECT_EQ(composer.visibleCursorUV(1 + c.blendFrom), composer.track->position(1 + c.blendFrom, 0));
        // Just before the end the blend has all but reached the start position, so the loop closes
        // without a jump.
        const QPointF last = *composer.visibleCursorUV(1 + c.length - 1e-9);
        EXPECT_NEAR(last.x(), start.x(), 1e-6) << c.length;
        // For the 4 s clip this is source 4.6. Half way through, the pointer is midway between its
        // raw and start positions, which a linear blend and a symmetric ease both satisfy, so this
        // check does not tell them apart.
        const double middle = 1 + (c.blendFrom + c.length) / 2;
        const QPointF blended = *composer.visibleCursorUV(middle);
        const QPointF raw = composer.track->position(middle, 0);
        EXPECT_NEAR(blended.x(), raw.x() + (start.x() - raw.x()) * 0.5, 1e-9);
    }
    // With no track given there is no pointer position, rather than a default one.
    EXPECT_FALSE(plainComposer().visibleCursorUV(1));
}

} // namespace
} // namespace ostrel
