// The scene and resolve passes on a 64 × 36 canvas under Mesa's software GL,
// against the same maths on the CPU.

#include "compose/support/GlTestSupport.h"
#include "compose/support/SceneReference.h"

#include "compose/compositor/ShaderLibrary.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel::test {
namespace {

// Renders small frames through the compositor and checks their pixels, either against a CPU
// reference or against other rendered frames. A typical test takes the record from
// cardOnGradient(), changes a few fields, passes it to renderFrame with overlays, a video texture
// and sometimes a background image or blur radius, then samples the returned image. The video is
// often one flat colour, so the expected value at a pixel depends on the record and not on where
// the video was sampled. The uniform block test asks the linked program for its layout, and the
// averaging test draws into a framebuffer of its own.
const QColor videoColor(70, 160, 120);

class CompositorSceneTest : public GlTest {};

// One named change to the base record. The plain function pointer accepts only lambdas without
// captures, so a case can depend on nothing but the record it is given.
struct GoldenCase {
    const char* name;
    void (*change)(Uniforms&);
};

TEST_F(CompositorSceneTest, FramesMatchTheCpuMaths)
{
    const GoldenCase cases[] = {
        {"default look", [](Uniforms&) {}},
        {"continuous corners", [](Uniforms& u) { u.cornerStyle = 1; u.cornerRadius = 5; }},
        {"gradient at 90 degrees", [](Uniforms& u) { u.bgAngle = float(M_PI / 2); }},
        {"strong tinted shadow with spread", [](Uniforms& u) {
             u.shadowOpacity = 1; u.shadowSoftness = 5; u.shadowTint = {0.8f, 0.1f, 0.1f, 2}; u.shadowOffset = {3, 3};
         }},
        {"inset band", [](Uniforms& u) { u.contentInset = 3; u.frameColor = {0.95f, 0.9f, 0.3f, 1}; }},
        {"zoomed about a point", [](Uniforms& u) { u.zoom = 1.6f; u.focus = {22, 14}; }},
        {"half faded card", [](Uniforms& u) { u.cardAlpha = 0.5f; }},
        {"transparent background", [](Uniforms& u) { u.bgNone = 1; }},
    };
    // One flat texture serves all the cases, which is why referenceFrame needs just a colour and
    // no image to sample.
    const GpuTextureRef video = solidTexture({64, 36}, videoColor);
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each case keeps changes from piling up: the faded card, for instance,
        // is not zoomed by the case before it.
        Uniforms u = cardOnGradient();
        c.change(u);
        const QImage frame = renderFrame(u, {}, video);
        ASSERT_FALSE(frame.isNull());
        // The slack of 3 leaves room for GPU precision and 8-bit rounding, while a wrong formula
        // would stand out at edges and in the shadow.
        EXPECT_LE(maxDifference(frame, referenceFrame(u, videoColor)), 3);
    }
}

// Where no overlay lies the scene is written straight into the target (its
// inner part with a cheaper variant); overlays get the half-float scene and
// the resolve within their regions, or over the whole frame when they cover
// most of it. All three ways give the same pixels; an invisible ripple picks
// the way without drawing anything. A blurred frame between them checks that
// no pass leaves its scissor behind.
TEST_F(CompositorSceneTest, DirectRegionAndCompletePathsGiveTheSamePixels)
{
    // The pattern varies along both axes, so a pass that samples the wrong place shows up: red
    // flips every 3 columns, green climbs from 0 to 245 down the rows and blue falls from 255 to
    // 66 across. All values stay within a byte.
    QImage pattern(64, 36, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 64; ++x)
            pattern.setPixel(x, y, qRgb((x / 3) % 2 * 255, y * 7, 255 - x * 3));
    const GpuTextureRef video = device().createTexture(pattern);
    // Builds an overlay whose rectangle alone matters: origin and size decide how much of the
    // canvas counts as covered, and progress 1 is the end of the ripple, where nothing is left to
    // see.
    auto invisibleRipple = [](Float2 origin, Float2 size) {
        OverlayDraw draw;
        draw.kind = OverlayDraw::Kind::ripple;
        draw.uniforms.canvasSize = {64, 36};
        draw.uniforms.origin = origin;
        draw.uniforms.size = size;
        draw.uniforms.progress = 1;
        return draw;
    };
    Uniforms tiltedLook = cardOnGradient();
    // The distance d is six times the card's half width of 24, so 144.
    const double ry = 20 * M_PI / 180, d = 6 * 24;
    tiltedLook.tiltOn = 1;
    // The three tiltInv fields hold the columns of the inverse pose matrix. For 20 degrees the
    // first column is about (0.00739, 0, -0.0000176); its last entry cancels the sin ry term of
    // the pose, as 0.342 * 0.00739 equals 144 * 0.0000176.
    tiltedLook.tiltInv0 = {float(1 / (d * std::cos(ry))), 0, float(-std::sin(ry) / (d * d * std::cos(ry))), 0};
    tiltedLook.tiltInv1 = {0, float(1 / d), 0, 0};
    tiltedLook.tiltInv2 = {0, 0, float(1 / d), 0};
    Uniforms maskedLook = cardOnGradient();
    maskedLook.maskCount = 2;
    // A mask rectangle is a centre and a half size in fractions of the video. This one spans 0.1
    // to 0.5 across and 0.2 to 0.8 down, which on the 48 × 24 card is x 12.8 to 32 and y 10.8 to
    // 25.2. The second mask begins where it ends, at 0.5.
    maskedLook.maskRect[0] = {0.3f, 0.5f, 0.2f, 0.3f};
    // The third parameter picks the kind, 0 for a highlight and 1 for a blur, and the fourth is
    // the strength. Using one of each makes the variant near the masks handle both.
    maskedLook.maskParams[0] = {4, 2, 0, 1};
    maskedLook.maskRect[1] = {0.7f, 0.5f, 0.2f, 0.3f};
    maskedLook.maskParams[1] = {4, 2, 1, 1};
    Uniforms clearLook = cardOnGradient();
    clearLook.bgNone = 1;
    clearLook.contentInset = 2;
    Uniforms zoomedLook = cardOnGradient();
    // At this zoom the canvas shows x from 14 - 32 / 2.5 = 1.2 to 26.8 and y from 2.8 to 17.2, so
    // the card's left and top edges are in view while its right and bottom edges lie outside.
    zoomedLook.zoom = 2.5f;
    zoomedLook.focus = {14, 10};
    // Copied after the tilt fields are set and before any masks exist, so the plain tilted look
    // stays free of masks.
    Uniforms tiltedMaskedLook = tiltedLook;
    tiltedMaskedLook.maskCount = 2;
    std::copy(maskedLook.maskRect, maskedLook.maskRect + 2, tiltedMaskedLook.maskRect);
    std::copy(maskedLook.maskParams, maskedLook.maskParams + 2, tiltedMaskedLook.maskParams);
    tiltedMaskedLook.maskParams[0] = {4, 2, 1, 1}; // blur only: nothing dims away from the masks
    tiltedMaskedLook.glareAmount = 0.3f;
    tiltedMaskedLook.glareLight = {-0.45f, -0.65f, 0.62f, 28};
    // Near the masks each area works out only its own slots: two masks that
    // overlap share one, a third reaches past the video's corner and over
    // the card's rim.
    Uniforms crowdedLook = tiltedMaskedLook;
    crowdedLook.maskCount = 3;
    // The first mask covers 0.15 to 0.45 across and the second 0.33 to 0.57, so they share 0.33 to
    // 0.45.
    crowdedLook.maskRect[0] = {0.3f, 0.5f, 0.15f, 0.3f};
    crowdedLook.maskParams[0] = {4, 2, 0, 1};
    crowdedLook.maskRect[1] = {0.45f, 0.4f, 0.12f, 0.2f};
    crowdedLook.maskParams[1] = {2, 3, 1, 1};
    // Spans 0.83 to 1.07 across and -0.05 to 0.25 down, beyond the video's right and top edges.
    crowdedLook.maskRect[2] = {0.95f, 0.1f, 0.12f, 0.15f};
    crowdedLook.maskParams[2] = {0, 2, 0, 0.8f};
    // The records are stored by value, so each look is a snapshot that the renders below can't
    // change for the next one.
    const struct { const char* name; Uniforms uniforms; } looks[] = {
        {"default", cardOnGradient()}, {"tilted", tiltedLook}, {"masked", maskedLook}, {"transparent with inset", clearLook},
        {"zoomed past the edges", zoomedLook}, {"tilted, blur masks and glare", tiltedMaskedLook},
        {"tilted, overlapping masks and one past the corner", crowdedLook}};
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        // The last argument is the blur radius for the video; without it the blur masks would have
        // no blurred video to show. An empty overlay list selects the direct path.
        const QImage direct = renderFrame(look.uniforms, {}, video, nullptr, 4);
        // An 8 × 8 ripple covers 64 of the 2304 pixels, which keeps this frame on the region path.
        // The next one covers the whole canvas and so forces the complete path.
        const QImage region = renderFrame(look.uniforms, {invisibleRipple({20, 10}, {8, 8})}, video, nullptr, 4);
        const QImage complete = renderFrame(look.uniforms, {invisibleRipple({0, 0}, {64, 36})}, video, nullptr, 4);
        // The complete path is the yardstick for both others. One level of difference allows for
        // rounding, since the direct path skips the half-float scene.
        EXPECT_LE(maxDifference(direct, complete), 1);
        EXPECT_LE(maxDifference(region, complete), 1);
    }
}

TEST_F(CompositorSceneTest, RoundedCornerCutsTheCardAndShadowFallsOff)
{
    Uniforms u = cardOnGradient();
    // Without the shadow the pixel outside the corner is pure background, so its expected value
    // doesn't depend on the falloff tested further down.
    u.shadowOpacity = 0;
    const QImage frame = renderFrame(u, {}, solidTexture({64, 36}, videoColor));
    // The card spans x 8…56, y 6…30 with a radius of 6: its corner pixel is
    // background, a pixel 3 in from the corner shows the video.
    EXPECT_LE(difference(frame.pixel(8, 6), resolved(sceneAt(u, 8.5, 6.5, videoColor))), 2);
    // Guards against a reference that is wrong in the same way as the shader. The corner circle
    // has its centre at (14, 12): pixel centre (8.5, 6.5) is about 7.8 away, outside the radius of
    // 6, while (11.5, 9.5) is about 3.5 away and inside.
    EXPECT_GT(difference(frame.pixel(8, 6), videoColor), 40);
    EXPECT_LE(difference(frame.pixel(11, 9), videoColor), 2);

    u.shadowOpacity = 1;
    u.shadowSoftness = 4;
    u.shadowOffset = {0, 0};
    // On a white background a darker pixel can come only from the shadow, so the red channel alone
    // measures how strong it is.
    u.bgTop = u.bgBottom = {1, 1, 1, 1};
    const QImage shadowed = renderFrame(u, {}, solidTexture({64, 36}, videoColor));
    // Below the card (its bottom edge at y 30) the shadow lightens row by row.
    int previous = 0;
    // Starting from 0 also requires the row right under the card to be brighter than black. The
    // comparison is strict, so two rows of equal brightness fail.
    for (int y = 30; y < 35; ++y) {
        const int value = qRed(shadowed.pixel(32, y));
        EXPECT_GT(value, previous) << "row " << y;
        EXPECT_LE(difference(shadowed.pixel(32, y), resolved(sceneAt(u, 32.5, y + 0.5, videoColor))), 2);
        previous = value;
    }
}

TEST_F(CompositorSceneTest, ZoomShowsThePointUnderTheFocus)
{
    // Four quadrants of different colours fill the card.
    QImage quadrants(64, 36, QImage::Format_ARGB32_Premultiplied);
    const QColor colors[4] = {QColor(200, 30, 30), QColor(30, 200, 30), QColor(30, 30, 200), QColor(220, 220, 40)};
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 64; ++x)
            quadrants.setPixel(x, y, colors[(x >= 32 ? 1 : 0) + (y >= 18 ? 2 : 0)].rgb());
    Uniforms u = cardOnGradient();
    // The card fills the canvas, so before zooming a video pixel and a canvas pixel coincide and
    // the quadrant borders lie at x 32 and y 18.
    u.frameHalfSize = {32, 18};
    u.cornerRadius = 0;
    u.shadowOpacity = 0;
    u.zoom = 2;
    u.focus = {30, 16};
    const QImage frame = renderFrame(u, {}, device().createTexture(quadrants));
    // Screen p shows canvas c = focus + (p - centre) / zoom: (12, 6) shows
    // (20, 10), (52, 30) shows (40, 22).
    const struct { int x, y; int quadrant; } points[] = {{12, 6, 0}, {52, 6, 1}, {12, 30, 2}, {52, 30, 3}, {32, 18, 0}};
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_LE(difference(frame.pixel(p.x, p.y), colors[p.quadrant]), 2);
    }
}

TEST_F(CompositorSceneTest, HighlightMaskDimsTheRestOfTheVideo)
{
    Uniforms u = cardOnGradient();
    u.maskCount = 1;
    u.maskRect[0] = {0.25f, 0.5f, 0.25f, 0.5f}; // the left half of the video
    u.maskParams[0] = {0, 0, 0, 1};
    const QImage frame = renderFrame(u, {}, solidTexture({64, 36}, videoColor));
    // The mask covers canvas x 8 to 32, so column 16 lies inside and keeps its colour, while
    // column 48 lies outside and is dimmed.
    EXPECT_LE(difference(frame.pixel(16, 18), videoColor), 2);
    // Dimming multiplies linear light by 0.45, so the expected colour is decoded from sRGB, scaled
    // and encoded again by resolved(). Scaling the sRGB values directly would give a darker
    // result.
    const QColor dimmed = resolved({srgbToLinear(videoColor.redF()) * 0.45, srgbToLinear(videoColor.greenF()) * 0.45,
                                    srgbToLinear(videoColor.blueF()) * 0.45, 1});
    EXPECT_LE(difference(frame.pixel(48, 18), dimmed), 2);

    // Half faded in, the dimming is half as strong.
    u.maskParams[0].w = 0.5f;
    const QImage fading = renderFrame(u, {}, solidTexture({64, 36}, videoColor));
    // At strength 0.5 the factor lies halfway between 1 and 0.45: 1 - 0.5 * 0.55 = 0.725.
    const QColor halfDimmed = resolved({srgbToLinear(videoColor.redF()) * 0.725, srgbToLinear(videoColor.greenF()) * 0.725,
                                        srgbToLinear(videoColor.blueF()) * 0.725, 1});
    EXPECT_LE(difference(fading.pixel(48, 18), halfDimmed), 2);
}

TEST_F(CompositorSceneTest, BlurMaskShowsTheBlurredVideoOnlyInsideIt)
{
    // A hard step from black to white at column 32 is the most sensitive input for a blur, because
    // the two pixels beside it move furthest from their values.
    QImage halves(64, 36, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 64; ++x)
            halves.setPixel(x, y, x < 32 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    const GpuTextureRef video = device().createTexture(halves);
    Uniforms u = cardOnGradient();
    u.frameHalfSize = {32, 18};
    u.cornerRadius = 0;
    u.shadowOpacity = 0;
    u.maskCount = 1;
    // With the card filling the canvas this covers rows 0 to 17, so row 4 tests the inside and row
    // 32 the outside.
    u.maskRect[0] = {0.5f, 0.25f, 0.5f, 0.25f}; // the top half of the video
    u.maskParams[0] = {0, 0, 1, 1};

    // Radius 0 is the control: the blur mask is still in the record, yet the edge must stay sharp.
    const QImage sharp = renderFrame(u, {}, video, nullptr, 0);
    const QImage blurred = renderFrame(u, {}, video, nullptr, 6);
    // At the edge between black and white, inside the mask: grey when blurred.
    EXPECT_TRUE(qRed(sharp.pixel(31, 4)) < 5 && qRed(sharp.pixel(32, 4)) > 250);
    // Unblurred, these two pixels would be near 0 and 255. The loose bounds ask only that each has
    // taken in some of the other side.
    EXPECT_GT(qRed(blurred.pixel(31, 4)), 60);
    EXPECT_LT(qRed(blurred.pixel(32, 4)), 230);
    // Below the mask the edge stays sharp.
    EXPECT_LT(qRed(blurred.pixel(31, 32)), 5);
    EXPECT_GT(qRed(blurred.pixel(32, 32)), 250);
}

TEST_F(CompositorSceneTest, TransparentBackgroundKeepsAlphaAfterResolve)
{
    Uniforms u = cardOnGradient();
    u.bgNone = 1;
    u.shadowOpacity = 0.6f;
    const QImage frame = renderFrame(u, {}, solidTexture({64, 36}, videoColor));
    // The corner pixel lies far enough from the card that the shadow doesn't reach it, so its
    // alpha must be exactly 0.
    EXPECT_EQ(qAlpha(frame.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(frame.pixel(32, 18)), 255);
    const QRgb shadow = frame.pixel(32, 31); // just below the card
    EXPECT_GT(qAlpha(shadow), 10);
    EXPECT_LT(qAlpha(shadow), 250);
    EXPECT_EQ(qRed(shadow), 0); // black shadow, premultiplied
}

TEST_F(CompositorSceneTest, MissingVideoReadsAsBlack)
{
    Uniforms u = cardOnGradient();
    // A null video texture is accepted input; the card is still drawn, with black in place of the
    // picture.
    const QImage frame = renderFrame(u, {}, nullptr);
    EXPECT_LE(difference(frame.pixel(32, 18), QColor(0, 0, 0)), 1);
}

TEST_F(CompositorSceneTest, P3ConversionFollowsTheFlag)
{
    const QColor color(50, 200, 80);
    const GpuTextureRef video = solidTexture({64, 36}, color);
    Uniforms u = cardOnGradient();
    // With the flag off the colour must pass through unchanged, which is the baseline for the
    // converted case.
    EXPECT_LE(difference(renderFrame(u, {}, video).pixel(32, 18), color), 2); // our own sRGB captures

    u.videoP3ToSrgb = 1;
    const double r = srgbToLinear(color.redF()), g = srgbToLinear(color.greenF()), b = srgbToLinear(color.blueF());
    auto clamp01 = [](double v) { return std::clamp(v, 0.0, 1.0); };
    // The coefficients of each row add up to 1, so greys keep their value. This green lies outside
    // sRGB: linear red comes to 1.225 * 0.032 - 0.225 * 0.578, about -0.09, and is clamped to 0
    // before encoding.
    const Rgba converted{clamp01(1.2249401 * r - 0.2249404 * g), clamp01(-0.0420569 * r + 1.0420571 * g),
                         clamp01(-0.0196376 * r - 0.0786361 * g + 1.0982735 * b), 1};
    EXPECT_LE(difference(renderFrame(u, {}, video).pixel(32, 18), resolved(converted)), 2);
}

TEST_F(CompositorSceneTest, TiltedCardStaysOnCanvasAndEdgeOnPoseIsDropped)
{
    const GpuTextureRef video = solidTexture({64, 36}, videoColor);
    Uniforms flat = cardOnGradient();
    const QImage plain = renderFrame(flat, {}, video);

    // 30 degrees about the vertical axis: the card narrows, its centre stays.
    Uniforms tilted = flat;
    const double ry = 30 * M_PI / 180, d = 6 * 24;
    tilted.tiltOn = 1;
    // Inverse of columns (d cos ry, 0, sin ry), (0, d, 0), (0, 0, d).
    const double c = std::cos(ry), s = std::sin(ry);
    // For 30 degrees and d = 144 the first column is about (0.00802, 0, -0.0000278).
    tilted.tiltInv0 = {float(1 / (d * c)), 0, float(-s / (d * d * c)), 0};
    tilted.tiltInv1 = {0, float(1 / d), 0, 0};
    tilted.tiltInv2 = {0, 0, float(1 / d), 0};
    const QImage turned = renderFrame(tilted, {}, video);
    EXPECT_LE(difference(turned.pixel(32, 18), videoColor), 2);
    // Makes sure the tilt took effect at all. The centre check above would also pass for a card
    // drawn flat.
    EXPECT_GT(maxDifference(turned, plain), 20);

    // Edge-on (90 degrees) the pose is singular; the frame is drawn flat.
    Uniforms edgeOn = tilted;
    const float infinity = std::numeric_limits<float>::infinity();
    // Written by hand, because the cosine of 90 degrees in floating point is about 6e-17 rather
    // than 0, and the formula would give a huge but finite number.
    edgeOn.tiltInv0 = {infinity, 0, -infinity, 0};
    // No tolerance here: once the pose is dropped the record draws the same way as the flat one,
    // so the frames must be identical.
    EXPECT_EQ(maxDifference(renderFrame(edgeOn, {}, video), plain), 0);
}

TEST_F(CompositorSceneTest, BackgroundImageIsBlurredOnceAndPlacedByItsUV)
{
    QImage stripes(64, 36, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 64; ++x)
            stripes.setPixel(x, y, (x / 4) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const GpuTextureRef image = device().createTexture(stripes);
    // A radius this small yields no texture, so a caller must be ready for null and not take it
    // for a failure.
    EXPECT_EQ(compositor().blurredImageTexture(image, 0.5f), nullptr);
    const GpuTextureRef blurred = compositor().blurredImageTexture(image, 6);
    ASSERT_NE(blurred, nullptr);

    Uniforms u = cardOnGradient();
    u.hasBgImage = 1;
    // A 16 × 16 card spans x 24 to 40 and y 10 to 26, which leaves the sampled pixels in row 2 to
    // the background image.
    u.frameHalfSize = {8, 8};
    u.shadowOpacity = 0;
    const QImage sharp = renderFrame(u, {}, nullptr, image);
    const QImage soft = renderFrame(u, {}, nullptr, blurred);
    // Stripes are 4 pixels wide: 17 / 4 = 4 is even and so black, 13 / 4 = 3 is odd and so white.
    // Any scaling or shift of the image would move these columns.
    EXPECT_EQ(qRed(sharp.pixel(17, 2)), 0);
    EXPECT_EQ(qRed(sharp.pixel(13, 2)), 255);
    // Blurred, the black and the white stripe come close to their mean.
    EXPECT_LT(std::abs(qRed(soft.pixel(17, 2)) - qRed(soft.pixel(13, 2))), 40);
    for (int x : {13, 17}) {
        // The range admits a mean taken in sRGB values, about 128, as well as one taken in linear
        // light, about 188.
        EXPECT_GT(qRed(soft.pixel(x, 2)), 100);
        EXPECT_LT(qRed(soft.pixel(x, 2)), 220);
    }
}

TEST_F(CompositorSceneTest, UniformBlocksMatchTheRecords)
{
    ShaderLibrary shaders;
    // The C++ records are uploaded as raw bytes, so the layout is read back from a linked program,
    // which also needs the current context of the fixture.
    QOpenGLShaderProgram* program = shaders.program(QStringLiteral("overlay_vertex"), QStringLiteral("cursor_fragment"));
    ASSERT_NE(program, nullptr) << shaders.lastError().toStdString();
    QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
    // The offsets are written out as numbers, so a member moved in the shader block is caught by
    // name. The mask arrays show the stride: maskRect takes 240 - 176 = 64 bytes, four entries of
    // 16.
    const struct { const char* name; int offset; } members[] = {
        {"SceneUniforms.bgTop", 0}, {"SceneUniforms.canvasSize", 48}, {"SceneUniforms.bgUVOffset", 112},
        {"SceneUniforms.cornerRadius", 120}, {"SceneUniforms.cornerStyle", 164}, {"SceneUniforms.videoSize", 168},
        {"SceneUniforms.maskRect[0]", 176}, {"SceneUniforms.maskParams[0]", 240}, {"SceneUniforms.linearBlend", 304},
        {"SceneUniforms.glareAmount", 316}, {"SceneUniforms.tiltInv0", 320}, {"SceneUniforms.glareLight", 400},
        {"SceneUniforms.shadowTint", 416}, {"OverlayUniforms.origin", 8}, {"OverlayUniforms.opacity", 24},
        {"OverlayUniforms.chipLight", 44},
    };
    for (const auto& member : members) {
        SCOPED_TRACE(member.name);
        GLuint index = GL_INVALID_INDEX;
        gl->glGetUniformIndices(program->programId(), 1, &member.name, &index);
        // GL reports an unknown name by this index rather than by failing, so it must be ruled out
        // before the offset is queried.
        ASSERT_NE(index, GL_INVALID_INDEX);
        GLint offset = -1;
        gl->glGetActiveUniformsiv(program->programId(), 1, &index, GL_UNIFORM_OFFSET, &offset);
        EXPECT_EQ(offset, member.offset);
    }
    const GLuint block = gl->glGetUniformBlockIndex(program->programId(), "SceneUniforms");
    GLint size = 0;
    gl->glGetActiveUniformBlockiv(program->programId(), block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    // Catches members added or dropped behind the last offset checked above, which the table alone
    // wouldn't notice.
    EXPECT_EQ(size, int(sizeof(Uniforms)));
}

TEST_F(CompositorSceneTest, AveragedSamplesMatchOneFrameAndNoSamplesDrawNothing)
{
    const GpuTextureRef video = solidTexture({64, 36}, videoColor);
    const Uniforms u = cardOnGradient();
    const QImage single = renderFrame(u, {}, video);

    auto target = GpuFramebuffer::create({64, 36});
    // Four equal samples must average back to the single frame; a wrong weight would make the
    // result too dark or too bright. The slack of 2 covers rounding while the samples are summed.
    std::vector<GlCompositor::Sample> samples(4, GlCompositor::Sample{u, {}, 0});
    compositor().renderAveraged(target->target(), video, nullptr, samples);
    compositor().finish();
    EXPECT_LE(maxDifference(target->readBack(), single), 2);

    // Moving samples blur the card's edge between its positions.
    for (int i = 0; i < 4; ++i)
        samples[i].uniforms.frameCenter.x = 28 + 2.0f * i;
    compositor().renderAveraged(target->target(), video, nullptr, samples);
    compositor().finish();
    EXPECT_GT(maxDifference(target->readBack(), single), 10);

    QOpenGLExtraFunctions* gl = device().gl();
    // The target is filled with red first, so that an untouched framebuffer can be told from one
    // that was cleared or drawn. After the call with no samples the red must still be there.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, target->target().framebuffer);
    gl->glClearColor(1, 0, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    compositor().renderAveraged(target->target(), video, nullptr, {});
    compositor().finish();
    EXPECT_EQ(target->readBack().pixel(5, 5), qRgba(255, 0, 0, 255));
}

} // namespace
} // namespace ostrel::test
