/*
 * Checks the mapping between source times and x positions on the row, in both directions, and the
 * texts drawn for times. Most layout tests build a TimelineInputs by hand, give it to a
 * TimelineLayout and compare positions with values that follow from the total output length: clip
 * lengths divided by speed, plus pauses and holds. The label tests cover rounding, the minute form
 * and ruler spacing. The last tests feed NaN, infinite and huge times through layout, labels,
 * painting and clicks.
 */
#include "timeline/FrameGrid.h"
#include "timeline/TimelineLabels.h"
#include "timeline/TimelineLayout.h"
#include "timeline/TimelinePainter.h"

#include "TimelineFixture.h"

#include <QImage>
#include <QPainter>
#include <QSet>

#include <cmath>
#include <limits>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// A lead or tail above zero also turns on the matching hold, so the layout reserves that time
// beside the clips; zero leaves it out.
TimelineInputs inputsOf(std::vector<Clip> clips, std::vector<Dwell> dwells = {}, double lead = 0, double tail = 0)
{
    TimelineInputs in;
    in.clips = std::move(clips);
    in.dwells = std::move(dwells);
    in.duration = 20;
    in.enterFade = lead;
    in.enterHoldsVideo = lead > 0;
    in.exitFade = tail;
    in.exitHoldsVideo = tail > 0;
    return in;
}

} // namespace

TEST(TimelineLayout, EmptyTimelineHasFinitePositionsAndNoSpans)
{
    TimelineInputs in = inputsOf({});
    in.duration = 7;
    const TimelineLayout layout(in);
    EXPECT_EQ(layout.trimStart(), 0);
    // Without clips the trim range falls back to the whole duration. The output length is 0, so
    // positions cannot be found by dividing by it and have to come out as 0.
    EXPECT_EQ(layout.trimEnd(), 7);
    EXPECT_EQ(layout.outputDisplayLength(), 0);
    EXPECT_TRUE(layout.clipSpans(500).empty());
    EXPECT_EQ(layout.playheadX({}, 500), 0);
    const DisplayHit hit = layout.displayHit(250, 500);
    EXPECT_EQ(hit.time, 0);
    EXPECT_FALSE(hit.dwell);
    EXPECT_EQ(layout.pos(3, 500), 0);
}

TEST(TimelineLayout, SpeedsBelowTheFloorLayOutAtOneHundredth)
{
    const TimelineLayout layout(inputsOf({makeClip(0, 1, 0.0), makeClip(1, 2, -3.0), makeClip(2, 3)}));
    // One source second at the floor speed of 0.01 takes 100 s of output. Only the layout applies
    // the floor: speedAt() still returns the stored 0.0 and -3.0, and 1.0 at a time outside the
    // clips.
    EXPECT_DOUBLE_EQ(layout.outputDisplayLength(), 100 + 100 + 1);
    EXPECT_EQ(layout.speedAt(0.5), 0.0);
    EXPECT_EQ(layout.speedAt(1.5), -3.0);
    EXPECT_EQ(layout.speedAt(2.5), 1.0);
    EXPECT_EQ(layout.speedAt(9), 1.0);
}

TEST(TimelineLayout, PausesCountOnlyWellInsideAClip)
{
    const TimelineLayout layout(inputsOf({makeClip(0, 4), makeClip(6, 10)},
                                         {makeDwell(0.005, 1), makeDwell(5, 1), makeDwell(8, 2), makeDwell(2, 0.5),
                                          makeDwell(2, 0.25)}));
    // The pause at 0.005 is too close to the clip's start and the one at 5 lies in the gap 4–6, so
    // three remain, sorted by time.
    ASSERT_EQ(layout.activeDwells().size(), 3u);
    EXPECT_EQ(layout.activeDwells()[0].duration, 0.5); // equal times keep their order
    EXPECT_EQ(layout.activeDwells()[1].duration, 0.25);
    EXPECT_EQ(layout.activeDwells()[2].time, 8);
    EXPECT_DOUBLE_EQ(layout.outputDisplayLength(), 8 + 0.75 + 2);
}

TEST(TimelineLayout, HoldsPlaceTheClipsAndThePlayhead)
{
    TimelineInputs in = inputsOf({makeClip(0, 3), makeClip(3, 8)}, {}, 2);
    in.holdOffset = -1;
    const TimelineLayout layout(in);
    const auto spans = layout.clipSpans(500);
    // 2 s of hold and 8 s of clips share 500 points, 50 per second, so the clips begin at 100. One
    // second before them is 50.
    EXPECT_DOUBLE_EQ(spans[0].x1, 100);
    EXPECT_DOUBLE_EQ(layout.playheadX(spans, 500), 50);
    // A pointer in the opening hold gives the first clip's start, not a negative time.
    EXPECT_EQ(layout.displayHit(0, 500).time, 0);
    EXPECT_EQ(layout.displayHit(500, 500).time, 8);
}

// The inverse mapping: a source time on a clip comes back from its x.
TEST(TimelineLayout, DisplayHitInvertsPositionOnClips)
{
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        std::vector<Dwell> dwells;
        double lead, tail;
    };
    const std::vector<Case> cases = {
        {"one clip", {makeClip(0, 10)}, {}, 0, 0},
        {"gaps and speeds", {makeClip(1, 3, 2.0), makeClip(5, 9), makeClip(9, 12, 0.5)}, {}, 0, 0},
        {"holds", {makeClip(0, 4), makeClip(6, 8, 1.5)}, {}, 1.5, 0.75},
        {"pauses", {makeClip(0, 5), makeClip(7, 12, 2.0)}, {makeDwell(2, 1), makeDwell(9, 0.5)}, 0.5, 0},
    };
    // With gaps and speeds the output is 1 + 4 + 6 = 11 s: source time 7 lies 3 s in, near x
    // 272.7, and must map back to 7.
    for (const Case& c : cases) {
        const TimelineLayout layout(inputsOf(c.clips, c.dwells, c.lead, c.tail));
        for (const Clip& clip : c.clips) {
            for (int step = 0; step <= 20; ++step) {
                const double t = clip.start + (clip.end - clip.start) * step / 20.0;
                const bool onPause = std::any_of(c.dwells.begin(), c.dwells.end(),
                                                 [&](const Dwell& d) { return std::abs(d.time - t) < 1e-9; });
                if (onPause)
                    continue; // a pause's x is its start: covered below
                // Clips touch on the row: the x of a clip's start is also
                // the previous clip's end, and the earlier place wins.
                if (step == 0 && &clip != &c.clips.front())
                    continue;
                EXPECT_NEAR(layout.displayHit(layout.pos(t, 1000), 1000).time, t, 1e-6) << c.name << " t=" << t;
            }
        }
        // At a pause only the time is compared, as its x marks the place where clip and pause
        // meet.
        for (const Dwell& d : c.dwells) {
            const DisplayHit hit = layout.displayHit(layout.pos(d.time, 1000), 1000);
            EXPECT_NEAR(hit.time, d.time, 1e-6) << c.name;
        }
    }
}

TEST(TimelineLayout, PointerInsideAPauseReportsThePauseAndOffset)
{
    // 16 s of output over 1600 points: the pause runs from x 500 to 1100.
    const TimelineLayout layout(inputsOf({makeClip(0, 10)}, {makeDwell(5, 6)}));
    // x 800 is 8 s into the output and the pause begins at 5 s, so the offset is 3.
    const DisplayHit hit = layout.displayHit(800, 1600);
    ASSERT_TRUE(hit.dwell);
    EXPECT_EQ(hit.time, 5);
    EXPECT_EQ(hit.offset, 3);
    EXPECT_FALSE(layout.displayHit(500, 1600).dwell); // its start is the source time
    EXPECT_EQ(layout.displayHit(1100, 1600).offset, 6); // its end stays in the pause
    // 12 s into the output less the 6 s pause gives source time 6.
    EXPECT_EQ(layout.displayHit(1200, 1600).time, 6);
}

TEST(TimelineLayout, ParkedPlayheadIsDrawnInsideThePause)
{
    TimelineInputs in = inputsOf({makeClip(0, 10)}, {makeDwell(5, 1)});
    in.current = 5;
    in.dwellPark = DwellPark{in.dwells[0].id, 0.5};
    const TimelineLayout layout(in);
    // 5 s of clip and half the pause at 100 points per second give 550. Without the park, the
    // playhead would stand at the pause's start, 500.
    EXPECT_NEAR(layout.playheadX(layout.clipSpans(1100), 1100), 550, 1e-9);
}

TEST(TimelineLayout, EdgeDragFreezesTheRow)
{
    TimelineInputs in = inputsOf({makeClip(0, 5), makeClip(5, 10)});
    const Clip original = in.clips[0];
    // The last value is the scale in seconds per point when the drag began: 10 s over 1000 points.
    // It keeps the row from being rescaled while the clip's length changes.
    in.clipDrag = ClipDrag{original.id, ClipDrag::Zone::Trailing, original, 10.0 / 1000};

    in.clips[0].end = 4.5; // shrinking inward follows the pointer
    EXPECT_NEAR(TimelineLayout(in).clipSpans(1000)[0].x2, 450, 1e-9);
    // On a rescaled row of 9.5 s the neighbour would start near 473.7 and slide away under the
    // pointer.
    EXPECT_NEAR(TimelineLayout(in).clipSpans(1000)[1].x1, 500, 1e-9); // the neighbour stays

    in.clips[0].end = 5.5; // growing shows only after the drag
    EXPECT_NEAR(TimelineLayout(in).clipSpans(1000)[0].x2, 500, 1e-9);

    // 0.01 s would be 1 point wide at this scale.
    in.clips[0].end = 0.01; // never narrower than 8 points
    EXPECT_NEAR(TimelineLayout(in).clipSpans(1000)[0].x2, 8, 1e-9);
}

TEST(TimelineLayout, PauseBlockWidthIncludesThePauseInTheTotal)
{
    const Dwell dwell = makeDwell(5, 1);
    const TimelineLayout layout(inputsOf({makeClip(0, 10)}, {dwell, makeDwell(2, 0.01)}));
    // The short pause at 2 lies before this one and shifts it by 0.01 s; both pauses count in the
    // total of 11.01 s.
    EXPECT_NEAR(layout.dwellZoneX(dwell, 1000), 1000 * (5 + 0.01) / 11.01, 1e-9);
    EXPECT_EQ(layout.lowerContentHeight(), 0);
}

TEST(TimelineLayout, LaneStackHeight)
{
    TimelineInputs in = inputsOf({makeClip(0, 1)});
    in.showZoomTrack = true;
    EXPECT_EQ(TimelineLayout(in).lowerContentHeight(), 30);
    in.hasAnnotations = in.hasMasks = true;
    // The annotation and mask lanes together add 76 to the zoom track's 30.
    EXPECT_EQ(TimelineLayout(in).lowerContentHeight(), 106);
}

TEST(TimelineLabels, FrameGridFollowsTheExportRate)
{
    AppSettings::setValue("exportFps", 30);
    EXPECT_EQ(FrameGrid::fps(), 30);
    // The digits after the point are a frame number, not a decimal fraction: half a second is
    // frame 15 at 30 fps and frame 30 at 60.
    EXPECT_EQ(FrameGrid::label(1.5), "1.15");
    AppSettings::setValue("exportFps", 15);
    // A stored rate of 15 is not accepted, and the grid falls back to 60.
    EXPECT_EQ(FrameGrid::fps(), 60);
    AppSettings::remove("exportFps");
    EXPECT_EQ(FrameGrid::label(1.5), "1.30");
    EXPECT_EQ(FrameGrid::label(75.5), "1:15.30");
    // Negative times are shown as zero.
    EXPECT_EQ(FrameGrid::label(-3), "0.00");
}

TEST(TimelineLabels, ShortTexts)
{
    // The unrounded value picks the form on the ruler, so 59.96 reads 60s while 60 reads 1:00.
    // Clip lengths past a minute are rounded to whole seconds before minutes are split off, so
    // 119.6 gives 2:00 and not 1:60. Zoom levels halfway between two tenths round up, as 1.25 to
    // 1.3.
    const std::vector<std::pair<QString, QString>> cases = {
        {TimelineLabels::ruler(59.96), "60s"},       {TimelineLabels::ruler(60), "1:00"},
        {TimelineLabels::ruler(2.5), "2.5s"},        {TimelineLabels::ruler(3.02), "3s"},
        {TimelineLabels::clipLength(59.96), "60s"},  {TimelineLabels::clipLength(61.4), "1:01"},
        {TimelineLabels::clipLength(119.6), "2:00"}, {TimelineLabels::clipLength(4.0), "4s"},
        {TimelineLabels::clipLength(12.34), "12.3s"}, {TimelineLabels::zoomLevel(2), "2x"},
        {TimelineLabels::zoomLevel(1.75), "1.8x"},   {TimelineLabels::zoomLevel(1.25), "1.3x"},
        {TimelineLabels::trimDifference(1.23), "+1.2s"}, {TimelineLabels::trimDifference(-0.4), "-0.4s"},
    };
    for (const auto& [got, expected] : cases)
        EXPECT_EQ(got, expected);
}

// Ruler labels closer than their precision: places as the spacing needs,
// trailing zeros dropped, the minute form with a fraction too.
TEST(TimelineLabels, RulerPlacesFollowTheSpacing)
{
    // The second argument is the number of places the spacing asks for. Zero places still shows
    // 2.5s, so a label keeps one decimal when it has one.
    const std::vector<std::pair<QString, QString>> cases = {
        {TimelineLabels::ruler(0.25, 2), "0.25s"}, {TimelineLabels::ruler(0.5, 2), "0.5s"},
        {TimelineLabels::ruler(1, 2), "1s"},       {TimelineLabels::ruler(0.083, 2), "0.08s"},
        {TimelineLabels::ruler(2.5, 0), "2.5s"},   {TimelineLabels::ruler(59.999, 2), "60s"},
        {TimelineLabels::ruler(60.5, 1), "1:00.5"}, {TimelineLabels::ruler(61, 1), "1:01"},
        {TimelineLabels::ruler(125.25, 2), "2:05.25"}, {TimelineLabels::ruler(-0.05, 2), "-0.05s"},
    };
    for (const auto& [got, expected] : cases)
        EXPECT_EQ(got, expected);
    EXPECT_EQ(TimelineLabels::rulerDecimals(5), 0);
    EXPECT_EQ(TimelineLabels::rulerDecimals(1.0 / 10), 1);
    // A step of 1/12 s is about 0.083, which one place would round to 0.1, so two are needed. A
    // step of 0 gives 0 places.
    EXPECT_EQ(TimelineLabels::rulerDecimals(1.0 / 12), 2);
    EXPECT_EQ(TimelineLabels::rulerDecimals(0), 0);
}

// No two labels of a ruler read the same, whatever its length and width:
// a one-second recording on a wide row, a minute and a bit zoomed in, the
// shortest total there is.
TEST(TimelineLabels, NoTwoRulerLabelsReadTheSame)
{
    for (const double total : {0.001, 0.2, 1.0, 1.7, 10.0, 59.5, 61.0, 75.0, 3600.0}) {
        for (const double width : {250.0, 640.0, 1080.0, 1500.0, 4 * 1500.0}) {
            // A new set for each total and width, since labels may repeat between rulers.
            QSet<QString> seen;
            for (const TimelinePainter::RulerLabel& label : TimelinePainter::rulerLabels(width, total, QRectF())) {
                EXPECT_FALSE(seen.contains(label.text))
                    << label.text.toStdString() << " twice on a ruler of " << total << " s, " << width << " wide";
                seen.insert(label.text);
            }
        }
    }
}

// Times read from a damaged file must lay out, label and paint without a
// crash, an overflow or a NaN coordinate.
TEST(TimelineLayout, NonFiniteAndHugeTimesLayOutAndLabel)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {nan, inf, -inf, 1e300, -1e300}) {
        // The bad value goes into clip times, a speed, a pause's time and a pause's length, beside
        // one sound clip, so a single bad entry must not spoil the positions of the rest.
        TimelineInputs in = inputsOf({makeClip(0, 5), makeClip(bad, bad), makeClip(5, bad, bad)},
                                     {makeDwell(bad, bad), makeDwell(2, bad)}, 0, 0);
        in.duration = bad;
        in.current = bad;
        in.holdOffset = 0;
        const TimelineLayout layout(in);
        const auto spans = layout.clipSpans(800);
        for (const ClipSpan& span : spans) {
            EXPECT_TRUE(std::isfinite(span.x1) && std::isfinite(span.x2)) << bad;
            // Being finite is not enough: the position must also stay within a range that can be
            // painted.
            EXPECT_LE(std::abs(span.x1), 1e6);
        }
        EXPECT_TRUE(std::isfinite(layout.playheadX(spans, 800)));
        EXPECT_TRUE(std::isfinite(layout.pos(bad, 800)));
        EXPECT_TRUE(std::isfinite(layout.dwellZoneX(in.dwells[0], 800)));
        // Here a label only has to exist; the exact text is fixed below for an infinite clip
        // length.
        EXPECT_FALSE(FrameGrid::label(bad).isEmpty());
        EXPECT_FALSE(TimelineLabels::ruler(bad).isEmpty());
        EXPECT_FALSE(TimelineLabels::clipLength(bad).isEmpty());
        EXPECT_FALSE(TimelineLabels::zoomLevel(bad).isEmpty());
        EXPECT_FALSE(TimelineLabels::trimDifference(bad).isEmpty());
    }
    EXPECT_EQ(TimelineLabels::clipLength(inf), "0:00");
}

TEST_F(TimelineFixture, NonFiniteDocumentPaints)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The bad values pass through the model's own setters here, so the controller, the painter and
    // the pointer handling all meet them.
    model.setClips({makeClip(0, 5), makeClip(5, inf, nan)});
    model.setDwells({makeDwell(nan, 1), makeDwell(2, inf)});
    model.setZoomSegments({makeSegment(nan, inf), makeSegment(-inf, 1e300)});
    Annotation annotation;
    annotation.start = -inf;
    annotation.end = nan;
    annotation.text = "bad";
    model.setAnnotations({annotation});
    MaskRegion mask;
    mask.start = 1e300;
    model.setMasks({mask});
    state.setDuration(inf);
    state.setCurrent(nan);
    QImage image(1200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    // The row is given 1148 points and fits in the 1200-pixel image.
    TimelinePainter(controller, 1148).paint(painter);
    painter.end();
    // Clicks turn x back into a time, so they test the inverse mapping on the same document.
    click(TimelineRow::Track, 500);
    click(TimelineRow::Ruler, 300);
    // A NaN or infinite time must not leave the controller in a seek request. The loop also passes
    // when no seek was sent.
    for (const QList<QVariant>& seek : seeks)
        EXPECT_TRUE(std::isfinite(seek.value(0).toDouble()));
}
