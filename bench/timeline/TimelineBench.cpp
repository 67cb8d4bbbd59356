// Measures the timeline on a one-hour recording with 200 clips, 300 zoom
// segments, 500 annotations, 100 masks and 100 pauses: the time to lay out
// and paint the whole timeline offscreen at zoom 1 and 4, and the time of
// one scrub step. Targets: a full paint under 8 ms, a scrub step under 1 ms.

#include "editor/EditorModel.h"
#include "platform/desktop/AppSettings.h"
#include "timeline/TimelineController.h"
#include "timeline/TimelinePainter.h"
#include "timeline/TimelineRows.h"
#include "timeline/TimelineState.h"
#include "common/AppStartup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace ostrel;

namespace {

constexpr double hourSeconds = 3600;
constexpr int viewportWidth = 1280;

// The fixed seed gives the same recording on each run with the same standard library, so timings
// can be compared. The lists draw from one generator in turn: an added or moved draw changes the
// random values after it.
void fill(EditorModel& model, TimelineState& state)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    state.setDuration(hourSeconds);
    std::vector<Clip> clips;
    // A slot is 18 s. Each clip leaves half a second free at both ends, so clip 0 runs from 0.5 to
    // 17.5 and clip 1 starts at 18.5, one second later.
    const double slot = hourSeconds / 200;
    for (int i = 0; i < 200; ++i) {
        Clip clip;
        clip.start = i * slot + 0.5;
        clip.end = (i + 1) * slot - 0.5;
        if (i % 7 == 0)
            clip.speed = 1.5;
        clips.push_back(clip);
    }
    model.setClips(clips);
    std::vector<Dwell> dwells;
    for (int i = 0; i < 100; ++i) {
        Dwell dwell;
        // Pauses fall in the middle of every other slot, hence inside a clip: pause 1 is at 2 * 18
        // + 9 = 45 s, within clip 2 (36.5 to 53.5).
        dwell.time = (i * 2) * slot + slot / 2;
        dwell.duration = 0.5 + unit(random) * 2;
        dwells.push_back(dwell);
    }
    model.setDwells(dwells);
    std::vector<ZoomSegment> segments;
    for (int i = 0; i < 300; ++i) {
        ZoomSegment segment;
        segment.start = i * 12.0 + 1;
        // Segments start 12 s apart and last 4 to 9 s, so they never overlap: the first ends by 10
        // s and the second starts at 13 s.
        segment.end = segment.start + 4 + unit(random) * 5;
        segment.level = 1.5 + unit(random);
        segments.push_back(segment);
    }
    model.setZoomSegments(segments);
    std::vector<Annotation> annotations;
    for (int i = 0; i < 500; ++i) {
        Annotation annotation;
        // Starts are random, so annotations overlap and come unsorted. Keeping 20 s back leaves
        // room for the longest one, 17 s, before the hour ends.
        annotation.start = unit(random) * (hourSeconds - 20);
        annotation.end = annotation.start + 2 + unit(random) * 15;
        annotation.text = "Annotation number " + std::to_string(i);
        annotations.push_back(annotation);
    }
    model.setAnnotations(annotations);
    std::vector<MaskRegion> masks;
    for (int i = 0; i < 100; ++i) {
        MaskRegion mask;
        mask.start = unit(random) * (hourSeconds - 60);
        mask.end = *mask.start + 5 + unit(random) * 50;
        mask.mode = i % 2 ? MaskMode::Blur : MaskMode::Highlight;
        masks.push_back(mask);
    }
    model.setMasks(masks);
    model.setEnterAnimation(CardAnimationType::Fade);
    model.setEnterHold(true);
    state.setCurrent(1234);
}

// Takes a copy, so the caller's list keeps its order. The list must not be empty; with an even
// count the upper of the two middle values is returned, index 200 of 400.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double paintMs(const TimelineController& controller, double zoom, int runs)
{
    const int contentWidth = int(viewportWidth * zoom);
    const double rowWidth = contentWidth - 2 * TimelineRows::sidePadding;
    QImage image(contentWidth, int(controller.rows().contentHeight()) + 2, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        // Cleared before the clock starts, so the fill is not part of the measured time.
        image.fill(Qt::black);
        QElapsedTimer timer;
        timer.start();
        QPainter painter(&image);
        painter.translate(TimelineRows::sidePadding, 0);
        // A new painter object for each run keeps its construction inside the measurement.
        TimelinePainter(controller, rowWidth).paint(painter);
        painter.end();
        times.push_back(timer.nsecsElapsed() / 1.0e6);
    }
    return median(times);
}

} // namespace

int main(int argc, char** argv)
{
    ostrel::bench::startAsTheApplication();
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that. A value the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    AppSettings::registerDefaults();
    EditorModel model;
    TimelineState state;
    TimelineController controller(&model, &state);
    fill(model, state);

    std::printf("timeline: 1 h, 200 clips, 300 zoom segments, 500 annotations, 100 masks, 100 pauses\n");
    for (double zoom : {1.0, 4.0}) {
        paintMs(controller, zoom, 3); // warm the glyph caches
        std::printf("  full layout and paint at zoom %.0f (%d px wide): %.2f ms (target < 8 ms)\n", zoom,
                    int(viewportWidth * zoom), paintMs(controller, zoom, 31));
    }

    // Scrub steps on the ruler's playhead label, across the whole row.
    const double rowWidth = viewportWidth - 2 * TimelineRows::sidePadding;
    const TimelineLayout layout = controller.layout();
    const double px = layout.playheadX(layout.clipSpans(rowWidth), rowWidth);
    // The press lands where the playhead is drawn, so the moves below continue a drag begun there;
    // the release after the loop ends it.
    controller.press(TimelineRow::Ruler, {px, 10}, rowWidth, Qt::NoModifier);
    std::vector<double> steps;
    for (int i = 0; i < 400; ++i) {
        // Two sweeps from left to right: step 100 is at half the row, step 199 just before its
        // end, and step 200 jumps back to 0.
        const double x = rowWidth * (i % 200) / 200.0;
        QElapsedTimer timer;
        timer.start();
        controller.move({x, 10}, rowWidth);
        steps.push_back(timer.nsecsElapsed() / 1.0e6);
    }
    controller.release({rowWidth, 10}, rowWidth);
    std::printf("  scrub step: %.3f ms median, %.3f ms worst (target < 1 ms)\n", median(steps),
                *std::max_element(steps.begin(), steps.end()));
    return 0;
}
