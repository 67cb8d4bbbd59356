// What the compositor makes of a record before any GL work: the record it
// uploads and the shader variant it compiles.

#include "compose/compositor/GlCompositor.h"
#include "compose/compositor/SceneVariant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ostrel {
namespace {

TEST(GlCompositorRecord, SanitizingDropsOnlyASingularTilt)
{
    Uniforms u;
    u.tiltOn = 1;
    const double d = 600;
    auto pose = [&](double degrees) {
        const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
        u.tiltInv0 = {float(1 / (d * c)), 0, float(-s / (d * d * c)), 0.5f};
        u.tiltInv1 = {0, float(1 / d), 0, 0};
        u.tiltInv2 = {0, 0, float(1 / d), 0};
        return GlCompositor::sanitized(u);
    };
    EXPECT_EQ(pose(30).tiltOn, 1);
    EXPECT_EQ(pose(89.99).tiltOn, 0);
    const Uniforms edgeOn = pose(90);
    EXPECT_EQ(edgeOn.tiltOn, 0);
    EXPECT_EQ(edgeOn.tiltInv0, (Float4{1, 0, 0, 0.5f}));

    Uniforms zoomless;
    zoomless.zoom = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(GlCompositor::sanitized(zoomless).zoom, 1);
}

TEST(SceneVariant, DefinitionsFollowTheRecord)
{
    Uniforms u;
    u.maskCount = 2;
    u.maskParams[1].z = 1;
    u.hasBgImage = 1;
    u.linearBlend = 1;
    const QByteArray withBlur = SceneVariant{.blurredVideo = true}.definitions(u);
    EXPECT_TRUE(withBlur.contains("#define BG_MODE 2\n"));
    EXPECT_TRUE(withBlur.contains("#define MASK_COUNT 2\n"));
    EXPECT_TRUE(withBlur.contains("#define BLUR 1\n"));
    EXPECT_TRUE(withBlur.contains("#define P3 0\n"));
    EXPECT_TRUE(SceneVariant{}.definitions(u).contains("#define BLUR 0\n"));
    // Near a mask area only its slots: the highlight slot alone reads no
    // blurred video; slots past the count are dropped.
    const QByteArray highlightOnly = SceneVariant{.blurredVideo = true, .maskSlots = 0b1001}.definitions(u);
    EXPECT_TRUE(highlightOnly.contains("#define MASK_SLOTS 1\n"));
    EXPECT_TRUE(highlightOnly.contains("#define BLUR 0\n"));
    u.bgNone = 1;
    EXPECT_TRUE(SceneVariant{}.definitions(u).contains("#define BG_MODE 0\n"));
}

// Only a variant that writes the finished pixels may claim them opaque; far
// from the masks a blur-only record leaves the masks out, a highlight keeps
// them for its dimming.
TEST(SceneVariant, OpaqueOnlyForTheOutputAndMasksFarOnlyWhereTheyDim)
{
    Uniforms u;
    u.bgTop = u.bgBottom = {0.2f, 0.3f, 0.4f, 1};
    u.maskCount = 1;
    u.maskParams[0] = {0, 2, 1, 1}; // a blur mask
    struct Case {
        SceneVariant variant;
        const char* expected[2];
    } const cases[] = {
        {{}, {"#define OPAQUE 0\n", "#define MASK_COUNT 1\n"}},
        {{.writesOutput = true}, {"#define OPAQUE 1\n", "#define WRITE_OUTPUT 1\n"}},
        {{.farFromMasks = true}, {"#define MASK_COUNT 0\n", "#define MASKS_FAR 0\n"}},
    };
    for (const Case& c : cases) {
        const QByteArray text = c.variant.definitions(u);
        for (const char* line : c.expected)
            EXPECT_TRUE(text.contains(line)) << line << " in\n" << text.constData();
    }
    u.maskParams[0].z = 0; // a highlight dims what lies away from it
    EXPECT_TRUE(SceneVariant{.farFromMasks = true}.definitions(u).contains("#define MASKS_FAR 1\n"));
    EXPECT_EQ(resolveDefinitions(u), "#define LINEAR 0\n#define OPAQUE 1\n");
}

} // namespace
} // namespace ostrel
