// Overlay quads (cursor, ripple, dot, camera bubble, chips) on a 64 × 36 canvas.

#include "compose/support/GlTestSupport.h"
#include "compose/support/SceneReference.h"

#include "compose/compositor/ArrowCursorImage.h"
#include "compose/compositor/KeystrokeImage.h"
#include "compose/compositor/SpriteTextures.h"

namespace ostrel::test {
namespace {

Uniforms fullCard()
{
    Uniforms u;
    u.canvasSize = {64, 36};
    u.frameCenter = {32, 18};
    u.frameHalfSize = {32, 18};
    u.focus = {32, 18};
    u.cropSize = {1, 1};
    u.videoSize = {64, 36};
    u.bgTop = u.bgBottom = {0, 0, 0, 1};
    u.linearBlend = 1;
    return u;
}

// Two-colour stripes a chip's frosted backdrop visibly blurs.
GpuTextureRef stripesTexture(GpuDevice& device, int width, int height, int columnWidth, int rowHeight)
{
    QImage stripes(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            stripes.setPixel(x, y, ((x / columnWidth) + (y / rowHeight)) % 2 ? qRgb(240, 220, 40) : qRgb(20, 40, 160));
    return device.createTexture(stripes);
}

OverlayDraw quad(OverlayDraw::Kind kind, GpuTextureRef texture, Float2 origin, Float2 size)
{
    OverlayDraw draw;
    draw.kind = kind;
    draw.texture = std::move(texture);
    draw.uniforms.canvasSize = {64, 36};
    draw.uniforms.origin = origin;
    draw.uniforms.size = size;
    draw.uniforms.opacity = 1;
    draw.uniforms.maskToContent = 1;
    return draw;
}

class CompositorOverlayTest : public GlTest {};

TEST_F(CompositorOverlayTest, CursorSpriteIsDrawnAtItsHotSpotAndClippedToTheContent)
{
    const auto sprite = makeCursorSprite(device());
    ASSERT_TRUE(sprite.has_value());
    const GpuTextureRef white = solidTexture({64, 36}, Qt::white);
    // One canvas pixel per point: the tip (hot spot) lands at (20, 8).
    const Float2 origin{20 - float(sprite->hotspot.x()), 8 - float(sprite->hotspot.y())};
    const Float2 size{float(sprite->pointSize.width()), float(sprite->pointSize.height())};
    const QImage frame = renderFrame(fullCard(), {quad(OverlayDraw::Kind::cursor, sprite->texture, origin, size)}, white);
    EXPECT_LT(qRed(frame.pixel(21, 14)), 40);   // inside the arrow, below the tip
    EXPECT_GT(qRed(frame.pixel(19, 14)), 200);  // the white outline or the video left of it
    EXPECT_EQ(frame.pixel(50, 30), qRgb(255, 255, 255));

    // Half opacity lets half the video through.
    auto faded = quad(OverlayDraw::Kind::cursor, sprite->texture, origin, size);
    faded.uniforms.opacity = 0.5f;
    const int half = qRed(renderFrame(fullCard(), {faded}, white).pixel(21, 14));
    EXPECT_GT(half, 150);
    EXPECT_LT(half, 245);

    // Outside a smaller card, a cursor that is clipped to the content vanishes.
    Uniforms small = fullCard();
    small.frameHalfSize = {8, 8};
    const QImage clipped = renderFrame(small, {quad(OverlayDraw::Kind::cursor, sprite->texture, origin, size)}, white);
    EXPECT_EQ(qRed(clipped.pixel(21, 14)), 0);
}

TEST_F(CompositorOverlayTest, RippleAndDotDrawInsideTheirQuads)
{
    const GpuTextureRef grey = solidTexture({64, 36}, QColor(128, 128, 128));
    auto ripple = quad(OverlayDraw::Kind::ripple, nullptr, {10, 6}, {24, 24});
    const QImage rippled = renderFrame(fullCard(), {ripple}, grey);
    EXPECT_GT(qRed(rippled.pixel(22, 18)), 140); // the disc lightens the centre
    EXPECT_EQ(qRed(rippled.pixel(50, 18)), 128);

    ripple.uniforms.progress = 1; // a finished ripple has faded out
    EXPECT_EQ(qRed(renderFrame(fullCard(), {ripple}, grey).pixel(22, 18)), 128);

    const QImage dotted = renderFrame(fullCard(), {quad(OverlayDraw::Kind::dotBlur, nullptr, {40, 6}, {20, 20})}, grey);
    EXPECT_LT(qRed(dotted.pixel(50, 16)), 110);
    EXPECT_EQ(qRed(dotted.pixel(10, 16)), 128);
}

TEST_F(CompositorOverlayTest, CameraBubbleShowsTheFrameInItsShape)
{
    const GpuTextureRef grey = solidTexture({64, 36}, QColor(128, 128, 128));
    QImage halves(32, 32, QImage::Format_ARGB32_Premultiplied);
    halves.fill(QColor(0, 200, 0));
    for (int y = 0; y < 32; ++y)
        for (int x = 16; x < 32; ++x)
            halves.setPixel(x, y, qRgb(0, 0, 200));
    auto bubble = quad(OverlayDraw::Kind::camera, device().createTexture(halves), {30, 2}, {32, 32});
    bubble.uniforms.maskToContent = 0;
    CameraExtraUniforms extra;
    extra.center = {46, 18};
    extra.halfSize = {12, 12};
    extra.uvScale = {1, 1};
    extra.radius = 6;
    extra.shadowSoftness = 1;
    bubble.cameraExtra = extra;
    const QImage frame = renderFrame(fullCard(), {bubble}, grey);
    EXPECT_LE(difference(frame.pixel(40, 18), QColor(0, 200, 0)), 2);
    EXPECT_LE(difference(frame.pixel(52, 18), QColor(0, 0, 200)), 2);
    EXPECT_EQ(qRed(frame.pixel(34, 6)), 128); // the rounded corner leaves the scene

    bubble.cameraExtra->mirror = 1;
    const QImage mirrored = renderFrame(fullCard(), {bubble}, grey);
    EXPECT_LE(difference(mirrored.pixel(40, 18), QColor(0, 0, 200)), 2);
}

TEST_F(CompositorOverlayTest, ChipsAreDrawnLastOverAFrostedBackdrop)
{
    const GpuTextureRef grey = solidTexture({64, 36}, QColor(128, 128, 128));
    const auto text = makeKeystrokeSprite(QStringLiteral("A"), Qt::AlignHCenter, false, device());
    ASSERT_TRUE(text.has_value());
    auto chip = quad(OverlayDraw::Kind::chip, text->texture, {8, 8}, {40, 20});
    chip.uniforms.maskToContent = 0;
    const QImage dark = renderFrame(fullCard(), {chip}, grey);
    EXPECT_LT(qRed(dark.pixel(12, 18)), 100); // dark tint beside the text
    EXPECT_EQ(qRed(dark.pixel(55, 30)), 128);

    chip.uniforms.chipLight = 1;
    EXPECT_GT(qRed(renderFrame(fullCard(), {chip}, grey).pixel(12, 18)), 200);

    // Listed before a camera bubble over the same place, the chip still
    // ends on top (its frosted backdrop shows the bubble, darkened).
    chip.uniforms.chipLight = 0;
    auto bubble = quad(OverlayDraw::Kind::camera, solidTexture({8, 8}, QColor(0, 255, 0)), {0, 0}, {64, 36});
    bubble.uniforms.maskToContent = 0;
    CameraExtraUniforms extra;
    extra.center = {32, 18};
    extra.halfSize = {32, 18};
    extra.uvScale = {1, 1};
    bubble.cameraExtra = extra;
    const QImage stacked = renderFrame(fullCard(), {chip, bubble}, grey);
    EXPECT_LT(qGreen(stacked.pixel(12, 18)), 200); // tinted chip, not the bubble's green
    EXPECT_GT(qGreen(stacked.pixel(12, 18)), 60);
    EXPECT_EQ(qGreen(stacked.pixel(60, 32)), 255);
}


// Chips far apart have their backdrops blurred each in its own region; each
// must look as it does when drawn alone (at 720p the blur quarters first).
TEST_F(CompositorOverlayTest, ChipsFarApartGetTheBackdropsTheyGetAlone)
{
    const Float2 canvas{1280, 720};
    const GpuTextureRef video = stripesTexture(device(), 1280, 720, 6, 10);
    Uniforms u = fullCard();
    u.canvasSize = canvas;
    u.frameCenter = u.focus = {640, 360};
    u.frameHalfSize = {640, 360};
    u.videoSize = canvas;
    const auto text = makeKeystrokeSprite(QStringLiteral("K"), Qt::AlignHCenter, false, device());
    ASSERT_TRUE(text.has_value());
    auto chipAt = [&](Float2 origin) {
        auto chip = quad(OverlayDraw::Kind::chip, text->texture, origin, {160, 60});
        chip.uniforms.canvasSize = canvas;
        chip.uniforms.maskToContent = 0;
        return chip;
    };
    const OverlayDraw first = chipAt({40, 40}), second = chipAt({1000, 600});
    const QImage both = renderFrame(u, {first, second}, video);
    const QImage firstAlone = renderFrame(u, {first}, video);
    const QImage secondAlone = renderFrame(u, {second}, video);
    ASSERT_FALSE(both.isNull());
    EXPECT_LE(maxDifference(both.copy(40, 40, 160, 60), firstAlone.copy(40, 40, 160, 60)), 1);
    EXPECT_LE(maxDifference(both.copy(1000, 600, 160, 60), secondAlone.copy(1000, 600, 160, 60)), 1);
    // Frosted: the stripes under a chip are blurred toward their mean.
    EXPECT_LT(std::abs(qBlue(both.pixel(60, 90)) - qBlue(both.pixel(66, 90))), 40);
}


// Chips apart from each other are laid over the finished scene straight into
// the target; chips that share a pixel, or a frame the overlays mostly cover,
// blend into the scene before the resolve. Both give the same pixels: an
// invisible ripple over the whole canvas picks the second way.
TEST_F(CompositorOverlayTest, ChipsLaidIntoTheTargetMatchChipsBlendedIntoTheScene)
{
    const Float2 canvas{320, 180};
    const GpuTextureRef video = stripesTexture(device(), 320, 180, 3, 5);
    Uniforms flat = fullCard();
    flat.canvasSize = canvas;
    flat.frameCenter = flat.focus = {160, 90};
    flat.frameHalfSize = {150, 80};
    flat.cornerRadius = 8;
    flat.videoSize = canvas;
    flat.bgTop = {0.3f, 0.5f, 0.9f, 1};
    flat.bgBottom = {0.9f, 0.4f, 0.6f, 1};
    // Tilted with glare, a highlight mask under the first chip.
    Uniforms tilted = flat;
    const double ry = 15 * M_PI / 180, d = 6 * 150;
    tilted.tiltOn = 1;
    tilted.tiltInv0 = {float(1 / (d * std::cos(ry))), 0, float(-std::sin(ry) / (d * d * std::cos(ry))), 0};
    tilted.tiltInv1 = {0, float(1 / d), 0, 0};
    tilted.tiltInv2 = {0, 0, float(1 / d), 0};
    tilted.glareAmount = 0.3f;
    tilted.glareLight = {-0.45f, -0.65f, 0.62f, 28};
    tilted.maskCount = 1;
    tilted.maskRect[0] = {0.2f, 0.2f, 0.1f, 0.1f};
    tilted.maskParams[0] = {4, 3, 0, 1};

    const auto text = makeKeystrokeSprite(QStringLiteral("Ctrl C"), Qt::AlignHCenter, false, device());
    ASSERT_TRUE(text.has_value());
    auto chipAt = [&](Float2 origin, Float2 size, bool light = false) {
        auto chip = quad(OverlayDraw::Kind::chip, text->texture, origin, size);
        chip.uniforms.canvasSize = canvas;
        chip.uniforms.maskToContent = 0;
        chip.uniforms.chipLight = light ? 1 : 0;
        return chip;
    };
    auto ripple = quad(OverlayDraw::Kind::ripple, nullptr, {0, 0}, canvas);
    ripple.uniforms.canvasSize = canvas;
    ripple.uniforms.progress = 1;
    const struct {
        const char* name;
        const Uniforms& uniforms;
        std::vector<OverlayDraw> chips;
    } cases[] = {
        {"between pixels, over a mask on a tilted card", tilted, {chipAt({30.5f, 20.25f}, {41.3f, 15.6f})}},
        {"past the frame's corner", flat, {chipAt({296.4f, 170.5f}, {40, 16}, true)}},
        {"two apart", tilted, {chipAt({20, 20}, {40, 16}), chipAt({250, 140}, {50, 20}, true)}},
        {"two sharing pixels", flat, {chipAt({100, 60}, {40, 16}), chipAt({120.5f, 66}, {40, 16}, true)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<OverlayDraw> withRipple = c.chips;
        withRipple.push_back(ripple);
        const QImage laid = renderFrame(c.uniforms, c.chips, video);
        const QImage blended = renderFrame(c.uniforms, withRipple, video);
        ASSERT_FALSE(laid.isNull());
        EXPECT_LE(maxDifference(laid, blended), 1);
        EXPECT_GT(maxDifference(laid, renderFrame(c.uniforms, {}, video)), 40); // the chips show
    }
}

} // namespace
} // namespace ostrel::test
