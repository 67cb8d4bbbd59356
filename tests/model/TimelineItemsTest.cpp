/*
 * Checks how zoom segments, mask regions and annotations are read from JSON, resolve their absent
 * fields, fade over time, compare and hash. JSON cases go through one decode helper; the rest
 * build records in place with designated initializers, so a field left out keeps its default. The
 * tests share no state and can run in any order.
 */
#include "model/Annotation.h"
#include "model/MaskRegion.h"
#include "model/ZoomSegment.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ostrel;

namespace {

// Catches nothing, so an error from parsing or from fromJson reaches the EXPECT_THROW checks.
template <class Record>
Record decode(const char* text)
{
    auto json = parseJson(text);
    return Record::fromJson(JsonObject(json));
}

} // namespace

TEST(ZoomSegment, MinimalSegmentRoundTripsWithOnlyItsThreeKeys)
{
    const char* text = R"({"end":3.5,"id":"2C1A2B3C-4D5E-4F60-8172-839405A6B7C8","start":1})";
    auto segment = decode<ZoomSegment>(text);
    // The id is borrowed from the decoded segment, so this compares the other fields; the text
    // written below checks the id.
    EXPECT_EQ(segment, (ZoomSegment{.id = segment.id, .start = 1, .end = 3.5}));
    // Optional fields that were absent must stay out of the output, not appear as null or as their
    // resolved defaults.
    EXPECT_EQ(writeJson(toJson(segment), JsonStyle::PrettySorted),
              "{\n  \"end\" : 3.5,\n  \"id\" : \"2C1A2B3C-4D5E-4F60-8172-839405A6B7C8\",\n  \"start\" : 1\n}");
}

TEST(ZoomSegment, UnknownAnimationReadsAsSmoothButNotAWrongType)
{
    // An unknown animation string falls back to Smooth, while a number in its place, or an unknown
    // mode string, throws.
    auto segment = decode<ZoomSegment>(
        R"({"id":"2c1a2b3c-4d5e-4f60-8172-839405a6b7c8","start":0,"end":1,"inAnim":"bounce","outAnim":"instant"})");
    EXPECT_EQ(segment.inAnim, ZoomAnim::Smooth);
    EXPECT_EQ(segment.outAnim, ZoomAnim::Instant);
    EXPECT_THROW(decode<ZoomSegment>(R"({"id":"2C1A2B3C-4D5E-4F60-8172-839405A6B7C8","start":0,"end":1,"inAnim":1})"),
                 JsonDecodeError);
    EXPECT_THROW(decode<ZoomSegment>(R"({"id":"2C1A2B3C-4D5E-4F60-8172-839405A6B7C8","start":0,"end":1,"mode":"x"})"),
                 JsonDecodeError);
}

TEST(ZoomSegment, AbsentFieldsResolveAsTheCameraPathReadsThem)
{
    ZoomSegment plain;
    // The argument is the fallback, returned here because the segment has no level of its own.
    EXPECT_DOUBLE_EQ(plain.resolvedLevel(1.8), 1.8);
    EXPECT_EQ(plain.resolvedMode(), ZoomSegment::Mode::Auto);
    EXPECT_DOUBLE_EQ(plain.resolvedFocusX(), 0.5);
    EXPECT_EQ(plain.zoomIn(), (ZoomSegment::Transition{ZoomAnim::Smooth, 0.8, defaultZoomCurve}));
    EXPECT_EQ(plain.zoomOut(), plain.zoomIn());
    EXPECT_FALSE(plain.hasTilt());

    // Out-of-range values are raised to a floor: level 0.5 becomes 1 and outDuration 0.01 becomes
    // 0.05. Instant ignores inDuration 2 and lasts 1/60 s. With outMatchesIn false, the absent
    // outAnim resolves to Smooth instead of copying Instant.
    ZoomSegment custom{.level = 0.5, .inAnim = ZoomAnim::Instant, .inDuration = 2, .outMatchesIn = false,
                       .outDuration = 0.01, .tiltDY = 0.2};
    EXPECT_DOUBLE_EQ(custom.resolvedLevel(1.8), 1);
    EXPECT_DOUBLE_EQ(custom.zoomIn().seconds, 1.0 / 60);
    EXPECT_EQ(custom.zoomOut(), (ZoomSegment::Transition{ZoomAnim::Smooth, 0.05, defaultZoomCurve}));
    EXPECT_TRUE(custom.hasTilt());
}

TEST(MaskRegion, ActiveAlphaFadesAtBothEnds)
{
    MaskRegion mask{.start = 1.0, .end = 2.0};
    // Alpha is 0 at both bounds and reaches half 0.1 s inside either one.
    const std::pair<double, double> cases[] = {{0.99, 0}, {1.0, 0}, {1.1, 0.5}, {1.5, 1},
                                               {1.9, 0.5}, {2.0, 0}, {2.01, 0}};
    for (auto [t, alpha] : cases)
        EXPECT_NEAR(mask.activeAlpha(t), alpha, 1e-9) << t;

    // At 1.1 this short mask is 0.1 s from both ends. The result is 0.5, not 0.25, so the two
    // fades are not multiplied.
    EXPECT_NEAR((MaskRegion{.start = 1.0, .end = 1.2}.activeAlpha(1.1)), 0.5, 1e-9);
    // Without a start there is no fade in, but the end still fades.
    MaskRegion openStart{.end = 3.0};
    EXPECT_DOUBLE_EQ(openStart.activeAlpha(0), 1);
    EXPECT_NEAR(openStart.activeAlpha(2.9), 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(MaskRegion{}.activeAlpha(-1e300), 1);
    // NaN hides even a mask with no bounds, which shows at any ordinary time.
    EXPECT_DOUBLE_EQ(MaskRegion{}.activeAlpha(std::nan("")), 0);
}

TEST(MaskRegion, StrictModeAndRequiredKeys)
{
    // A null blurPx reads as absent and resolves to 48, whereas a missing featherPx throws.
    const char* valid = R"({"id":"5C1A2B3C-4D5E-4F60-8172-839405A6B7C8","x":0.5,"y":0.5,"w":0.2,"h":0.1,
        "mode":"blur","cornerRadiusPx":8,"featherPx":4,"blurPx":null})";
    auto mask = decode<MaskRegion>(valid);
    EXPECT_EQ(mask.mode, MaskMode::Blur);
    EXPECT_FALSE(mask.blurPx.has_value());
    EXPECT_DOUBLE_EQ(mask.resolvedBlurPx(), 48);
    EXPECT_THROW(decode<MaskRegion>(R"({"id":"5C1A2B3C-4D5E-4F60-8172-839405A6B7C8","x":0.5,"y":0.5,"w":0.2,
        "h":0.1,"mode":"smudge","cornerRadiusPx":8,"featherPx":4})"),
                 JsonDecodeError);
    EXPECT_THROW(decode<MaskRegion>(R"({"id":"5C1A2B3C-4D5E-4F60-8172-839405A6B7C8","x":0.5,"y":0.5,"w":0.2,
        "h":0.1,"mode":"blur","cornerRadiusPx":8})"),
                 JsonDecodeError);
}

TEST(TimelineItems, EqualityCoversIdAndOptionalPresence)
{
    ZoomSegment a{.start = 1, .end = 2};
    ZoomSegment b = a;
    EXPECT_EQ(a, b);
    b.id = QUuid::createUuid();
    EXPECT_NE(a, b);

    MaskRegion absent;
    MaskRegion present = absent;
    // 48 is also what an absent blurPx resolves to, yet equality compares the stored field, so the
    // two differ.
    present.blurPx = 48;
    EXPECT_NE(absent, present);

    // NaN never equals itself, so neither does a record holding it.
    Annotation nan{.start = std::nan("")};
    EXPECT_NE(nan, nan);
}

TEST(Annotation, PlacementAnchorsFromOlderAnchorAndPinning)
{
    Annotation top{.anchor = AnnotationAnchor::Top};
    EXPECT_EQ(top.placementAnchors(), std::pair(AnnotationAnchorH::Center, AnnotationAnchorV::Top));
    // anchorH replaces only the horizontal part; Top still supplies the vertical one. Pinning then
    // overrides both.
    top.anchorH = AnnotationAnchorH::Left;
    EXPECT_EQ(top.placementAnchors(), std::pair(AnnotationAnchorH::Left, AnnotationAnchorV::Top));
    top.pinToCursor = true;
    EXPECT_EQ(top.placementAnchors(), std::pair(AnnotationAnchorH::Right, AnnotationAnchorV::Bottom));
    EXPECT_EQ(Annotation{}.placementAnchors(), std::pair(AnnotationAnchorH::Center, AnnotationAnchorV::Center));
}

TEST(Annotation, FadesAndDefaults)
{
    Annotation chip{.start = 1, .end = 3, .text = "Hi"};
    EXPECT_DOUBLE_EQ(chip.opacity(0.9), 0);
    EXPECT_DOUBLE_EQ(chip.opacity(1.125), 0.5);
    EXPECT_DOUBLE_EQ(chip.opacity(2), 1);
    EXPECT_DOUBLE_EQ(chip.opacity(3), 0);
    EXPECT_DOUBLE_EQ(chip.sizeFactor(), 1.0);
    EXPECT_DOUBLE_EQ(chip.resolvedRadius(), 0.4);
    EXPECT_EQ(chip.resolvedAlignment(), AnnotationAlign::Center);
    chip.size = AnnotationSize::Large;
    EXPECT_DOUBLE_EQ(chip.sizeFactor(), 1.45);
}

TEST(Annotation, DecodesOlderAnchorAndRejectsUnknownOne)
{
    auto chip = decode<Annotation>(
        R"({"id":"4C1A2B3C-4D5E-4F60-8172-839405A6B7C8","start":0,"end":2,"text":"","x":0.1,"y":0.9,"anchor":"bottom"})");
    EXPECT_EQ(chip.anchor, AnnotationAnchor::Bottom);
    // Decoding leaves anchorV empty; placementAnchors derives it from the older anchor when asked.
    EXPECT_FALSE(chip.anchorV.has_value());
    EXPECT_THROW(decode<Annotation>(R"({"id":"4C1A2B3C-4D5E-4F60-8172-839405A6B7C8","start":0,"end":2,"text":"",
        "x":0.1,"y":0.9,"size":"huge"})"),
                 JsonDecodeError);
}

TEST(TimelineItems, HashFollowsEquality)
{
    ZoomSegment a{.start = 0.0, .end = 2, .tiltDX = 0.0};
    ZoomSegment b = a;
    // 0.0 and -0.0 compare equal but differ in their bits, so a hash over raw bytes would break
    // this.
    b.start = -0.0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<ZoomSegment>{}(a), std::hash<ZoomSegment>{}(b));
    b.tiltDX.reset();
    EXPECT_NE(std::hash<ZoomSegment>{}(a), std::hash<ZoomSegment>{}(b));

    MaskRegion mask{.start = 1};
    MaskRegion moved = mask;
    // The same value 1 moves from start to end, so the hash must depend on which field holds it.
    moved.start.reset();
    moved.end = 1;
    EXPECT_NE(std::hash<MaskRegion>{}(mask), std::hash<MaskRegion>{}(moved));
    Annotation chip{.text = "a"};
    Annotation copy = chip;
    EXPECT_EQ(std::hash<Annotation>{}(chip), std::hash<Annotation>{}(copy));
    copy.text = "b";
    EXPECT_NE(std::hash<Annotation>{}(chip), std::hash<Annotation>{}(copy));
}
