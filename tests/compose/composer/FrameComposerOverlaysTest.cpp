// Click ripples, the pointer, annotations and the inverse mapping.

#include "compose/support/ComposerFixture.h"
#include "compose/support/TrackBuilder.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using test::plainComposer;

// The texture is null, so these tests need no GPU device. Only the size and hot spot, both in
// points, affect the draws checked here.
CursorSprite sprite(QSizeF size, QPointF hotspot)
{
    return CursorSprite{nullptr, size, hotspot};
}

// A pointer resting at (0.5, 0.5) from 0 to 10 s with a click at 3 s; the
// recorded screen has two pixels per point, so the pointer scale s0 is 2.
FrameComposer pointerComposer()
{
    // The click sits at (0.25, 0.5), away from the resting pointer. A ripple centred at x 480
    // therefore proves that the click's own position is used, not the pointer's 960.
    FrameComposer composer = plainComposer();
    test::TrackBuilder builder;
    builder.rest(0, 10, 0.5, 0.5).click(3, 0.25, 0.5);
    composer.track = builder.build();
    composer.cursorVisible = true;
    composer.clickHighlight = true;
    return composer;
}

TEST(FrameComposerOverlays, NothingWithoutACursorTrack)
{
    // Both switches are on, so the empty result can only come from the missing track.
    FrameComposer composer = plainComposer();
    composer.cursorVisible = true;
    composer.clickHighlight = true;
    EXPECT_TRUE(composer.overlays(1, {}).empty());
}

TEST(FrameComposerOverlays, RippleLastsTheRippleDuration)
{
    FrameComposer composer = pointerComposer();
    // Hiding the pointer leaves the ripple as the only possible draw and shows that it does not
    // depend on cursorVisible.
    composer.cursorVisible = false;
    struct Case {
        double t;
        bool ripple;
        float progress;
    };
    // The ripple lives in the half-open interval from 3 to 3.45 s: the click instant counts, the
    // end does not. Progress is the elapsed share, so at 3.2 s it is 0.2 / 0.45, about 0.444.
    for (const Case& c : std::vector<Case>{{2.99, false, 0}, {3.0, true, 0}, {3.2, true, 0.2f / 0.45f},
             {3.449, true, 0.449f / 0.45f}, {3.45, false, 0}}) {
        const auto draws = composer.overlays(c.t, {});
        ASSERT_EQ(draws.size(), c.ripple ? 1u : 0u) << c.t;
        if (!c.ripple)
            continue;
        const OverlayUniforms& u = draws[0].uniforms;
        EXPECT_EQ(draws[0].kind, OverlayDraw::Kind::ripple);
        EXPECT_NEAR(u.progress, c.progress, 1e-5);
        EXPECT_EQ(u.size, (Float2{112, 112})); // 28 points × 2
        // The origin is the quad's top left corner: the click lands at 0.25 × 1920 = 480 and 0.5 ×
        // 1080 = 540, less half the size of 112.
        EXPECT_EQ(u.origin, (Float2{480 - 56, 540 - 56}));
        EXPECT_FLOAT_EQ(u.opacity, 0.45f);
        EXPECT_EQ(u.maskToContent, 1);
    }

    // Zoomed in on the right, the click lies 15 % of the width left of the canvas.
    composer.manualZoom = 2;
    // At 3.1 s the ripple is still running, so the empty list comes from its position: a ripple
    // wholly off the canvas is dropped, not passed on.
    composer.manualFocus = {0.825, 0.5};
    EXPECT_TRUE(composer.overlays(3.1, {}).empty());
}

TEST(FrameComposerOverlays, IdlePointerFadesOut)
{
    FrameComposer composer = pointerComposer();
    composer.clickHighlight = false;
    composer.hideIdleCursor = true;
    composer.hideIdleAfter = 2;
    // The dot needs no sprite, so the empty sprite set passed below still yields a pointer.
    composer.cursorStyle = CursorStyle::Dot;
    test::TrackBuilder builder;
    // The pointer travels for the first second and then rests. This track has no click, and it
    // replaces the one from pointerComposer.
    builder.at(0, 0.2, 0.5).rest(1, 10, 0.5, 0.5);
    composer.track = builder.build();
    // Idle time counts from the last activity the track itself reports, so the test takes that
    // moment from the track instead of assuming 1 s.
    const double stillSince = composer.track->lastActive(composer.track->size() - 1);
    struct Case {
        double idle;
        double opacity; // 0: no pointer
    };
    // The pointer stays full up to and including hideIdleAfter, then fades over 0.4 s: 2.2 s is
    // halfway and gives 0.5. At zero opacity no draw is emitted at all, hence the empty list from
    // 2.4 s on.
    for (const Case& c : std::vector<Case>{{1.0, 1}, {2.0, 1}, {2.2, 0.5}, {2.4, 0}, {5, 0}}) {
        const auto draws = composer.overlays(stillSince + c.idle, {});
        if (c.opacity == 0) {
            EXPECT_TRUE(draws.empty()) << c.idle;
            continue;
        }
        ASSERT_EQ(draws.size(), 1u) << c.idle;
        EXPECT_NEAR(draws[0].uniforms.opacity, c.opacity, 1e-6) << c.idle;
    }
}

TEST(FrameComposerOverlays, DotAndCursorSprites)
{
    FrameComposer composer = pointerComposer();
    composer.clickHighlight = false;
    composer.cursorStyle = CursorStyle::Dot;
    composer.cursorSize = 1.5;
    auto draws = composer.overlays(1, {});
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].kind, OverlayDraw::Kind::dotBlur);
    // Size 1.5 and pointer scale 2 multiply, so 78 pixels correspond to 26 points at size 1. The
    // dot has no hot spot and is centred, which puts the origin 39 pixels before the pointer.
    EXPECT_EQ(draws[0].uniforms.size, (Float2{78, 78}));
    EXPECT_EQ(draws[0].uniforms.origin, (Float2{960 - 39, 540 - 39}));

    composer.cursorStyle = CursorStyle::Arrow;
    composer.cursorSize = 1;
    CursorSpriteSet sprites;
    EXPECT_TRUE(composer.overlays(1, sprites).empty()); // no sprite, no pointer
    sprites.arrow = sprite({12, 20}, {1, 2});
    draws = composer.overlays(1, sprites);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].kind, OverlayDraw::Kind::cursor);
    // The 12 × 20 point sprite doubles to 24 × 40 pixels. The hot spot (1, 2) doubles as well, so
    // the origin is 960 - 2 and 540 - 4.
    EXPECT_EQ(draws[0].uniforms.size, (Float2{24, 40}));
    EXPECT_EQ(draws[0].uniforms.origin, (Float2{958, 536}));
}

TEST(FrameComposerOverlays, RecordedShapesAndTheirFallbacks)
{
    RecordingMetadata metadata;
    metadata.displayWidth = 1920;
    metadata.displayHeight = 1080;
    // As many points as pixels make the pointer scale 1, so the widths below equal the sprite
    // widths directly.
    metadata.displayPointWidth = 1920;
    metadata.moves = {{0, 0.5, 0.5}, {10, 0.5, 0.5}};
    metadata.cursorShapes = std::vector<CursorShape>(3);
    // Each entry pairs a start time with a shape index: shape 0 from 0 s, 1 from 2 s and 7 from 4
    // s. Index 7 is deliberately past the end of both lists.
    metadata.cursorShapeFrames = std::vector<CursorShapeFrame>{{0, 0}, {2, 1}, {4, 7}};
    FrameComposer composer = plainComposer();
    composer.track = CursorTrack::fromMetadata(metadata);
    composer.cursorVisible = true;

    CursorSpriteSet sprites;
    sprites.arrow = sprite({10, 10}, {0, 0});
    sprites.shapes = {sprite({30, 30}, {0, 0}), std::nullopt};
    // Returns 0 when nothing is drawn, which no sprite here has as its width.
    const auto width = [&](double t) {
        const auto draws = composer.overlays(t, sprites);
        return draws.empty() ? 0.0f : draws[0].uniforms.size.x;
    };
    EXPECT_EQ(width(1), 30);  // the recorded shape
    EXPECT_EQ(width(3), 10);  // its sprite is absent: the arrow
    EXPECT_EQ(width(5), 10);  // an index beyond the list: the arrow
    // This flag makes the arrow win even at 1 s, where a recorded sprite exists. Once the arrow is
    // removed as well, the recorded shape does not step in and nothing is drawn.
    sprites.alwaysPointer = true;
    EXPECT_EQ(width(1), 10);
    sprites.arrow.reset();
    EXPECT_EQ(width(1), 0);
}

TEST(FrameComposerOverlays, CardAnimationMovesAndFadesTheOverlays)
{
    FrameComposer composer = pointerComposer();
    // At 3.1 s both the ripple and the dot are present, so every check below covers two draws.
    composer.cursorStyle = CursorStyle::Dot;
    const auto atRest = composer.overlays(3.1, {});
    // Without a card animation, overlays() returns exactly what rawOverlays() does; the animation
    // is applied on top of the raw list.
    EXPECT_EQ(atRest, composer.rawOverlays(3.1, {}));

    composer.enterAnimation = CardAnimationType::Fade;
    composer.enterEasing = CardEasing::Linear;
    composer.enterDuration = 6.2; // alpha 0.5 at 3.1 s
    const auto raw = composer.rawOverlays(3.1, {});
    const auto faded = composer.overlays(3.1, {});
    ASSERT_EQ(faded.size(), 2u);
    for (std::size_t i = 0; i < faded.size(); ++i) {
        // The expected factor is 0.25, the square of the card's alpha of 0.5. A fade moves
        // nothing, so the origins must match exactly.
        EXPECT_NEAR(faded[i].uniforms.opacity, raw[i].uniforms.opacity * 0.25f, 1e-6);
        EXPECT_EQ(faded[i].uniforms.origin, raw[i].uniforms.origin);
    }

    composer.enterAnimation = CardAnimationType::Scale; // scale 0.925 about the card centre
    const auto scaled = composer.overlays(3.1, {});
    ASSERT_EQ(scaled.size(), 2u);
    // Index 0 is the ripple: it comes before the pointer in the list. Its left edge lies 536
    // pixels left of the centre, which shrinks to 495.8 and puts it at 464.2.
    EXPECT_NEAR(scaled[0].uniforms.size.x, 112 * 0.925, 1e-3);
    EXPECT_NEAR(scaled[0].uniforms.origin.x, 960 + (424 - 960) * 0.925, 1e-3);
}

Annotation annotation(double start, double end)
{
    Annotation a;
    a.start = start;
    a.end = end;
    a.text = "Hello";
    a.x = 0.25;
    a.y = 0.75;
    return a;
}

TEST(FrameComposerOverlays, AnnotationsFadeAtBothEnds)
{
    FrameComposer composer = plainComposer();
    Annotation a = annotation(5, 6);
    a.size = AnnotationSize::Large;
    composer.annotations = {a};
    auto items = composer.annotationItems(5.1);
    ASSERT_EQ(items.size(), 1u);
    // The fade lasts 0.25 s, so 0.1 s after the start the opacity is 0.1 / 0.25 = 0.4.
    EXPECT_NEAR(items[0].opacity, 0.4, 1e-9);
    EXPECT_EQ(items[0].center, QPointF(480, 810));
    EXPECT_EQ(items[0].text, "Hello");
    EXPECT_DOUBLE_EQ(items[0].sizeScale, 1.45);
    EXPECT_DOUBLE_EQ(items[0].radius, 0.4);
    EXPECT_EQ(items[0].alignment, AnnotationAlign::Center);
    EXPECT_EQ(items[0].anchorH, AnnotationAnchorH::Center);
    // The end time is exclusive, so an annotation ending at 6 s is already gone at 6 s.
    EXPECT_TRUE(composer.annotationItems(6).empty());
    EXPECT_TRUE(composer.annotationItems(4.9).empty());
    EXPECT_DOUBLE_EQ(composer.annotationItems(5.5)[0].opacity, 1);
}

TEST(FrameComposerOverlays, PinnedAnnotationsSitBesideThePointer)
{
    FrameComposer composer = pointerComposer();
    Annotation a = annotation(0, 10);
    a.pinToCursor = true;
    a.anchorH = AnnotationAnchorH::Left;
    a.anchorV = AnnotationAnchorV::Top;
    composer.annotations = {a};
    auto items = composer.annotationItems(5);
    ASSERT_EQ(items.size(), 1u);
    // The pointer's place replaces the annotation's own x and y. Left and Top push it 19.44 pixels
    // left and up, and the item carries the mirrored anchors Right and Bottom so that it extends
    // away from the pointer.
    EXPECT_NEAR(items[0].center.x(), 960 - 19.44, 1e-9);
    EXPECT_NEAR(items[0].center.y(), 540 - 19.44, 1e-9);
    EXPECT_EQ(items[0].anchorH, AnnotationAnchorH::Right);
    EXPECT_EQ(items[0].anchorV, AnnotationAnchorV::Bottom);

    // A size of 0.2 is raised to 0.5 here, so the gap halves from 19.44 to 9.72 rather than
    // shrinking to a fifth. The size stays at 0.2 for the rest of the test, hence 9.72 in all
    // later checks.
    composer.cursorSize = 0.2; // the gap uses at least half the size
    EXPECT_NEAR(composer.pinnedGap(a).width(), -9.72, 1e-9);

    // The editor's live drag offset of that annotation.
    composer.rubberBand = FrameComposer::RubberBand{a.id, QSizeF(0.1, -0.1)};
    // The offset is a fraction of the canvas: 0.1 × 1920 = 192. It is tied to the annotation by
    // its id and adds to the pin gap.
    items = composer.annotationItems(5);
    EXPECT_NEAR(items[0].center.x(), 960 - 9.72 + 192, 1e-9);

    // Without a pointer path it stays at its own place, gap and mirrored anchors included.
    composer.track.reset();
    // The drag offset must go too, or its 192 pixels would still shift the position checked next.
    composer.rubberBand.reset();
    items = composer.annotationItems(5);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NEAR(items[0].center.x(), 480 - 9.72, 1e-9);
    EXPECT_EQ(items[0].anchorH, AnnotationAnchorH::Right);

    // The older single anchor.
    Annotation legacy = annotation(0, 10);
    legacy.pinToCursor = true;
    legacy.anchor = AnnotationAnchor::Bottom;
    // With only the single anchor set, Bottom gives a purely downward gap. An annotation that is
    // not pinned has no gap, whatever its anchor.
    EXPECT_EQ(composer.pinnedGap(legacy), QSizeF(0, 9.72));
    legacy.pinToCursor = false;
    EXPECT_EQ(composer.pinnedGap(legacy), QSizeF(0, 0));
}

TEST(FrameComposerOverlays, AnchorPointAndInverseMappingRoundTrip)
{
    FrameComposer composer = plainComposer();
    EXPECT_EQ(composer.videoUV({960, 540}, 1), QPointF(0.5, 0.5));

    // Padding, an uneven crop, an offset position and an off-centre zoom are combined so that each
    // step of the mapping must be undone by its inverse.
    composer.paddingFraction = 0.1;
    composer.cropLeft = 0.1;
    composer.cropTop = 0.2;
    composer.cropBottom = 0.1;
    composer.positionX = 0.5;
    composer.manualZoom = 1.8;
    composer.manualFocus = {0.3, 0.6};
    for (QPointF uv : {QPointF(0.5, 0.5), QPointF(0.2, 0.3), QPointF(0.9, 0.8), QPointF(0.35, 0.62)}) {
        // A point can fall outside the view and then has no screen position; such points are
        // skipped, the others must come back unchanged.
        const auto screen = composer.annotationAnchorPoint(uv.x(), uv.y(), 1);
        if (!screen)
            continue;
        const QPointF back = composer.videoUV(*screen, 1);
        EXPECT_NEAR(back.x(), uv.x(), 1e-9);
        EXPECT_NEAR(back.y(), uv.y(), 1e-9);
    }
    // Far outside the screen: absent; the inverse does not clamp.
    EXPECT_FALSE(composer.annotationAnchorPoint(-3, 0.5, 1));
    EXPECT_LT(composer.videoUV({-5000, 540}, 1).x(), 0);
}

} // namespace
} // namespace ostrel
