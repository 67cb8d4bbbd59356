// A still look's outside zone (background and shadow) is kept after its
// second frame and copied on later ones; any change to what shapes it must
// draw it again.

#include "compose/support/GlTestSupport.h"
#include "compose/support/SceneReference.h"

#include "compose/compositor/OutsideLayerCache.h"

#include <QPainter>

#include <cmath>

namespace ostrel::test {
namespace {

// The card is 44 × 22 on the 64 × 36 canvas, which leaves 10 pixels of outside at the left and
// right and 7 above and below. The gradient and the shadow therefore show around it, and a stale
// outside layer would be visible in a comparison.
Uniforms stillLook()
{
    Uniforms u = cardOnGradient();
    u.frameHalfSize = {22, 11};
    u.cornerRadius = 5;
    u.cornerStyle = 1;
    u.shadowOpacity = 0.6f;
    return u;
}

// One named edit of a look. The lambdas capture nothing, so they convert to plain function
// pointers, and each is applied to a copy of stillLook() so the edits never add up.
struct ShapeChange {
    const char* name;
    void (*change)(Uniforms&);
};

// Every setting the outside zone is drawn from.
const ShapeChange shapeChanges[] = {
    {"gradient top", [](Uniforms& u) { u.bgTop = {0.7f, 0.1f, 0.1f, 1}; }},
    {"gradient bottom", [](Uniforms& u) { u.bgBottom = {0.1f, 0.7f, 0.1f, 1}; }},
    {"gradient angle", [](Uniforms& u) { u.bgAngle = 1.2f; }},
    {"transparent background", [](Uniforms& u) { u.bgNone = 1; }},
    {"shadow opacity", [](Uniforms& u) { u.shadowOpacity = 0.2f; }},
    {"shadow softness", [](Uniforms& u) { u.shadowSoftness = 6; }},
    {"shadow offset", [](Uniforms& u) { u.shadowOffset = {3, -2}; }},
    {"shadow tint and spread", [](Uniforms& u) { u.shadowTint = {0.8f, 0.1f, 0.1f, 2}; }},
    {"card size", [](Uniforms& u) { u.frameHalfSize = {18, 9}; }},
    {"card place", [](Uniforms& u) { u.frameCenter = {28, 16}; }},
    {"corner radius", [](Uniforms& u) { u.cornerRadius = 10; }},
    {"corner kind", [](Uniforms& u) { u.cornerStyle = 0; u.cornerRadius = 10; }},
    {"zoom", [](Uniforms& u) { u.zoom = 1.3f; }},
    {"focus", [](Uniforms& u) { u.zoom = 1.3f; u.focus = {26, 14}; }},
    {"tilt", [](Uniforms& u) {
         // A turn of 25 degrees about y, seen from 6 × 22 = 132 pixels away, given as the columns
         // of the inverse projection. The card's right edge, 22 from its centre, lands at about
         // 18.6 and its left edge at about -21.5, so the outline changes and the outside with it.
         const double ry = 25 * M_PI / 180, d = 6 * 22;
         u.tiltOn = 1;
         u.tiltInv0 = {float(1 / (d * std::cos(ry))), 0, float(-std::sin(ry) / (d * d * std::cos(ry))), 0};
         u.tiltInv1 = {0, float(1 / d), 0, 0};
         u.tiltInv2 = {0, 0, float(1 / d), 0};
     }},
    {"card fading", [](Uniforms& u) { u.cardAlpha = 0.5f; }},
    {"sRGB blending", [](Uniforms& u) { u.linearBlend = 0; }},
};

class OutsideLayerCacheTest : public GlTest {
protected:
    // The frame as a compositor that has never seen the look draws it.
    static QImage freshFrame(const Uniforms& u, const GpuTextureRef& video, const GpuTextureRef& background)
    {
        // The deleter does nothing because the fixture still owns the device; a normal one would
        // delete it when this short-lived compositor goes.
        auto fresh = GlCompositor::create(std::shared_ptr<GpuDevice>(&device(), [](GpuDevice*) {}));
        auto target = GpuFramebuffer::create({64, 36});
        if (!fresh || !target)
            return {};
        // The same arguments that renderFrame() passes by default, no blur and no overlays, so the
        // two results can be compared pixel by pixel.
        fresh->render(target->target(), video, background, 0, u, {});
        fresh->finish();
        return target->readBack();
    }
    // Three frames of a look with the shared compositor: drawn, kept, copied.
    static QImage stillFrames(const Uniforms& u, const GpuTextureRef& video, const GpuTextureRef& background = nullptr)
    {
        // Only the last frame is returned; the earlier ones are there to move the shared
        // compositor on to its kept layer.
        QImage last;
        for (int i = 0; i < 3; ++i)
            last = renderFrame(u, {}, video, background);
        return last;
    }
};

// Checks the decisions alone, without GL: a look seen for the first time is drawn, an immediate
// repeat asks for the fill, and once filled() has reported it, further repeats are copied.
TEST(OutsideLayerCache, DrawsThenKeepsThenCopiesAndStartsAgainOnEachShapingChange)
{
    using Step = OutsideLayerCache::Step;
    const QSize size(64, 36);
    for (const ShapeChange& c : shapeChanges) {
        SCOPED_TRACE(c.name);
        OutsideLayerCache cache;
        const Uniforms still = stillLook();
        EXPECT_EQ(cache.step(still, size, nullptr), Step::draw);
        EXPECT_EQ(cache.step(still, size, nullptr), Step::fill);
        cache.filled();
        EXPECT_EQ(cache.step(still, size, nullptr), Step::copy);
        Uniforms changed = still;
        c.change(changed);
        // A changed look goes back to the very start and must itself repeat once before it is
        // kept.
        EXPECT_EQ(cache.step(changed, size, nullptr), Step::draw);
        EXPECT_EQ(cache.step(changed, size, nullptr), Step::fill);
    }
    // What only reaches the card leaves the kept layer in use; a new target size starts again.
    OutsideLayerCache cache;
    const Uniforms still = stillLook();
    // The returned steps are ignored here, since the loop above has checked them; the calls only
    // bring the cache to the state where it copies.
    cache.step(still, size, nullptr);
    cache.step(still, size, nullptr);
    cache.filled();
    // All of these act within the card's outline. Even contentInset moves only the content's edge
    // inwards, while the outline the shadow follows comes from frameHalfSize.
    Uniforms cardOnly = still;
    cardOnly.maskCount = 1;
    cardOnly.maskRect[0] = {0.5f, 0.5f, 0.2f, 0.2f};
    cardOnly.maskParams[0] = {4, 2, 0, 1};
    cardOnly.glareAmount = 0.3f;
    cardOnly.contentInset = 2;
    cardOnly.frameColor = {0.2f, 0.2f, 0.2f, 1};
    cardOnly.cropOrigin = {0.1f, 0.1f};
    EXPECT_EQ(cache.step(cardOnly, size, nullptr), Step::copy);
    EXPECT_EQ(cache.step(cardOnly, {128, 72}, nullptr), Step::draw);
}

TEST_F(OutsideLayerCacheTest, KeptFramesMatchAFreshDrawingAndEveryShapingChangeIsDrawnAgain)
{
    const GpuTextureRef video = solidTexture({64, 36}, QColor(70, 160, 120));
    const Uniforms still = stillLook();
    const QImage first = renderFrame(still, {}, video);
    // No tolerance here: a copied layer must give back exactly the pixels that drawing it gave.
    EXPECT_EQ(maxDifference(stillFrames(still, video), first), 0);
    for (const ShapeChange& c : shapeChanges) {
        SCOPED_TRACE(c.name);
        Uniforms changed = still;
        c.change(changed);
        const QImage expected = freshFrame(changed, video, nullptr);
        ASSERT_FALSE(expected.isNull());
        // Guards the checks below, which allow a difference of 1. A change that barely showed
        // would let a wrongly reused layer pass them.
        ASSERT_GT(maxDifference(expected, first), 2) << "the change does not show";
        // Puts the unchanged look back as the kept layer, because the previous round ended on its
        // own changed look.
        stillFrames(still, video);
        // The first frame after the change must already be right; the next line then follows the
        // changed look through its own keeping and copying.
        EXPECT_LE(maxDifference(renderFrame(changed, {}, video), expected), 1);
        EXPECT_LE(maxDifference(stillFrames(changed, video), expected), 1);
    }
}

TEST_F(OutsideLayerCacheTest, NewBackgroundImageOrNewPixelsInItAreDrawnAgain)
{
    const GpuTextureRef video = solidTexture({64, 36}, QColor(70, 160, 120));
    Uniforms u = stillLook();
    u.hasBgImage = 1;
    const GpuTextureRef red = solidTexture({64, 36}, QColor(200, 40, 40));
    const GpuTextureRef blue = solidTexture({64, 36}, QColor(40, 40, 200));
    const QImage onRed = stillFrames(u, video, red);
    EXPECT_EQ(maxDifference(onRed, freshFrame(u, video, red)), 0);
    // The uniforms are identical for both images, so only the texture passed in tells the cache
    // that the background differs.
    EXPECT_LE(maxDifference(renderFrame(u, {}, video, blue), freshFrame(u, video, blue)), 1);

    stillFrames(u, video, red);
    QImage green(64, 36, QImage::Format_ARGB32_Premultiplied);
    green.fill(QColor(40, 200, 40));
    // The upload writes into the same texture object. Neither the uniforms nor the texture
    // reference change, so the new pixels themselves have to be noticed.
    ASSERT_TRUE(red->upload(green));
    const QImage expected = freshFrame(u, video, red);
    EXPECT_GT(maxDifference(expected, onRed), 2);
    EXPECT_LE(maxDifference(renderFrame(u, {}, video, red), expected), 1);
}

} // namespace
} // namespace ostrel::test
