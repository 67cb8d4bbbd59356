// Restored numbers held to the ranges of their controls: huge, tiny and
// non-finite values of a crafted file, and in-range values left exact.

#include "model/ControlRanges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ostrel;

namespace {

constexpr double huge = 1e308;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Every number of the record set to value.
ProjectState craftedState(double value)
{
    // Several controls exist both in the settings and in the project itself, so both copies are
    // filled. Each list gets one crafted element, which the tests read back with front().
    ProjectState p;
    EditorSettings& s = p.settings;
    s.paddingFraction = s.cornerFraction = s.shadowOpacity = s.shadowSoftnessFraction = value;
    s.shadowOffsetFraction = value;
    s.shadowOffsetX = s.shadowOffsetY = s.shadowSpread = s.customAspectW = s.customAspectH = value;
    s.insetFraction = s.cornerRadiusPx = s.insetPx = s.positionX = s.positionY = s.frameColorAlpha = value;
    s.bgAngle = s.bgImageBlurPx = s.cameraPadding = s.cameraSize = s.cameraRadiusPx = value;
    s.cameraShadowOpacity = s.cameraShadowSoftness = s.cameraShadowX = s.cameraShadowY = value;
    s.cursorSize = s.cursorSmoothing = s.hideIdleAfter = s.enterDuration = s.exitDuration = value;
    s.autoZoomLevel = value;
    // Only the x coordinates are crafted here; y stays at 0 and 1. The project's own curve further
    // down is a plain list of four numbers in the order x1, y1, x2, y2.
    s.enterBezier = BezierCurve{value, 0, value, 1};
    p.trimStart = p.trimEnd = value;
    p.clips = std::vector<Clip>{Clip{QUuid::createUuid(), value, value, value}};
    p.cropLeft = p.cropRight = p.cropTop = p.cropBottom = value;
    ZoomSegment segment{QUuid::createUuid(), value, value, value};
    segment.focusX = segment.inDuration = segment.outDuration = value;
    p.zoomSegments = std::vector<ZoomSegment>{segment};
    p.autoZoomLevel = p.cursorSize = p.cursorSmoothing = p.manualZoom = p.manualFocusX = value;
    p.hideIdleAfter = p.playbackSpeed = p.enterDuration = p.exitDuration = value;
    p.enterBezier = std::vector<double>{value, 0.5, value, 0.5};
    p.dwells = std::vector<Dwell>{Dwell{QUuid::createUuid(), value, value}};
    MaskRegion mask;
    mask.cornerRadiusPx = mask.featherPx = value;
    mask.blurPx = mask.end = value;
    p.masks = std::vector<MaskRegion>{mask};
    Annotation annotation;
    annotation.end = value;
    annotation.radius = value;
    p.annotations = std::vector<Annotation>{annotation};
    p.cameraPadding = p.cameraSize = p.cameraRadiusPx = p.audioVolume = value;
    p.audioTracks = std::vector<AudioTrackState>{{"microphone", value, false, "original"}};
    return p;
}

} // namespace

TEST(ControlRanges, HugeNumbersTakeTheTopOfTheirRange)
{
    // Both values go through the same crafted record but follow different rules: a huge finite
    // number is clamped to the top of its range, while a NaN has no nearest end and is replaced.
    for (const double value : {huge, notANumber}) {
        const ProjectState p = boundedToControls(craftedState(value));
        const bool finite = std::isfinite(value);
        const EditorSettings& s = p.settings;
        if (finite) {
            EXPECT_EQ(s.paddingFraction, 0.25);
            EXPECT_EQ(s.cornerFraction, 0.2);
            EXPECT_EQ(s.cornerRadiusPx, 400);
            EXPECT_EQ(s.customAspectW, 99);
            EXPECT_EQ(s.frameColorAlpha, 1);
            EXPECT_EQ(s.cameraPadding, 500);
            EXPECT_EQ(s.cameraSize, 0.45);
            EXPECT_EQ(s.cursorSize, 3);
            EXPECT_EQ(s.enterDuration, 2);
            EXPECT_EQ(s.autoZoomLevel, 3);
            EXPECT_EQ(s.bgAngle, huge); // only its display is folded
            EXPECT_EQ(p.clips->front().speed, 2);
            // The end of a clip is held to one day, 86400 seconds.
            EXPECT_EQ(p.clips->front().end, 24 * 60 * 60);
            EXPECT_EQ(p.dwells->front().duration, 10);
            EXPECT_EQ(p.zoomSegments->front().level, 3);
            EXPECT_EQ(p.zoomSegments->front().focusX, 1.5);
            EXPECT_EQ(p.zoomSegments->front().inDuration, 2);
            EXPECT_EQ(p.playbackSpeed, 2);
            EXPECT_EQ(p.cropLeft, 1);
            EXPECT_EQ(p.masks->front().blurPx, 500);
            EXPECT_EQ(p.annotations->front().radius, 1);
            // The expected top is rounded to four decimals, hence the tolerance. The track's
            // volume is then compared exactly with the project's, so both must use the same upper
            // bound.
            EXPECT_NEAR(*p.audioVolume, 1.9953, 1e-4);
            EXPECT_EQ(p.audioTracks->front().volume, *p.audioVolume);
            // The manual zoom has no upper bound. It is replaced only when it is not a number, as
            // in the other branch, or not above zero, as in the next test.
            EXPECT_EQ(p.manualZoom, huge);
        } else {
            // Not a number: optional fields fall back, required ones take the
            // model's initial value.
            EXPECT_EQ(s.paddingFraction, 0.15);
            EXPECT_EQ(s.shadowOpacity, 0.15);
            // An empty optional means the stored value was dropped, as if the file had never held
            // it.
            EXPECT_FALSE(s.cornerRadiusPx);
            EXPECT_FALSE(s.cameraPadding);
            EXPECT_FALSE(s.bgAngle);
            // The crafted curve has NaN in both x coordinates, and the default curve takes its
            // place.
            EXPECT_EQ(s.enterBezier, defaultZoomCurve);
            EXPECT_FALSE(p.clips->front().speed);
            // A clip whose times are not numbers stays in the list with its end at 0; it is not
            // removed.
            EXPECT_EQ(p.clips->front().end, 0);
            EXPECT_EQ(p.dwells->front().duration, 1);
            EXPECT_FALSE(p.zoomSegments->front().level);
            EXPECT_FALSE(p.playbackSpeed);
            EXPECT_EQ(p.cursorSize, 1);
            EXPECT_EQ(p.manualZoom, 1);
            EXPECT_EQ(p.audioTracks->front().volume, 1);
        }
        // The x of a control point is clamped to at most 1. The curve record and the list of four
        // numbers must end with the same x1 for either input.
        EXPECT_EQ(s.enterBezier->x1, finite ? 1 : defaultZoomCurve.x1);
        EXPECT_EQ((*p.enterBezier)[0], finite ? 1 : defaultZoomCurve.x1);
    }
}

TEST(ControlRanges, TinyAndNegativeNumbersTakeTheBottom)
{
    // Negative zero compares equal to 0, so it also lies below every range that starts above 0.
    // For example, a camera size of -0.0 rises to 0.1 just as -1e308 does.
    for (const double value : {-huge, -0.0}) {
        const ProjectState p = boundedToControls(craftedState(value));
        EXPECT_EQ(p.settings.paddingFraction, 0);
        // The inset may be negative, so the two inputs part here: -1e308 stops at -250, while zero
        // is inside the range and stays.
        EXPECT_EQ(p.settings.insetPx, value == -huge ? -250 : 0);
        EXPECT_EQ(p.settings.customAspectH, 1);
        EXPECT_EQ(p.settings.cameraSize, 0.1);
        EXPECT_EQ(p.settings.cursorSize, 0.5);
        EXPECT_EQ(p.settings.hideIdleAfter, 0.5);
        EXPECT_EQ(p.clips->front().speed, 0.75);
        EXPECT_EQ(p.clips->front().start, 0);
        EXPECT_EQ(p.dwells->front().duration, 0.2);
        EXPECT_EQ(p.zoomSegments->front().level, 1);
        EXPECT_EQ(p.zoomSegments->front().inDuration, 0.1);
        EXPECT_EQ(p.masks->front().blurPx, 2);
        EXPECT_EQ(p.audioVolume, 0);
        // Zero and negative zooms become 1, the neutral zoom, rather than some smallest positive
        // number.
        EXPECT_EQ(p.manualZoom, 1) << "a zoom of nothing shows no picture";
    }
}

TEST(ControlRanges, ValuesInRangeAndAbsentFieldsStayExactlyAsStored)
{
    ProjectState p;
    p.autoZoomLevel = 1.8;
    p.manualZoom = 2.5;
    p.cursorSize = 1;
    p.settings.cornerFraction = 0.024;
    // Many digits, so that any rounding or conversion on the way would show in the exact
    // comparison at the end.
    p.settings.paddingFraction = 0.1234567890123;
    p.settings.frameColorAlpha = 0.5;
    p.settings.shadowSpread = -0.0299999;
    // More than two full turns (725 = 2 * 360 + 5), yet the stored angle is not folded.
    p.settings.bgAngle = 725;
    // Just under the top of 3, so it must not be rounded up to the bound.
    p.cursorSize = 2.9999999;
    // The first speed, 1.25, lies between the bounds 0.75 and 2; the second clip has none, and
    // must not be given one.
    p.clips = std::vector<Clip>{Clip{QUuid::createUuid(), 0.1, 7.3, 1.25}, Clip{QUuid::createUuid(), 8, 9, {}}};
    // A duration of 0.2 is exactly the lower bound, which belongs to the range.
    p.dwells = std::vector<Dwell>{Dwell{QUuid::createUuid(), 3.3, 0.2}};
    p.cameraPadding = 0.04; // an older fraction, converted when restored
    // Whole records are compared without a tolerance, so a change to a field that this test leaves
    // unset fails it too.
    EXPECT_EQ(boundedToControls(p), p);
}
