/*
 * Builds the common starting point for the timeline tests: one 10 s clip, known settings, and
 * spies that record seek and play requests. Tests change the model or state, send gestures through
 * the helpers, then read back the model, the state or the spies.
 */
#pragma once
// A real editor model and timeline state under a timeline controller, with
// helpers that press, drag and click on a 1000-point row at source times.

#include "editor/EditorModel.h"
#include "platform/desktop/AppSettings.h"
#include "timeline/TimelineController.h"
#include "timeline/TimelineState.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace ostrel::test {

// Without a speed the field stays absent, which the tests tell apart from a stored value.
inline Clip makeClip(double start, double end, std::optional<double> speed = std::nullopt)
{
    Clip clip;
    clip.start = start;
    clip.end = end;
    clip.speed = speed;
    return clip;
}

inline Dwell makeDwell(double time, double duration)
{
    Dwell dwell;
    dwell.time = time;
    dwell.duration = duration;
    return dwell;
}

inline ZoomSegment makeSegment(double start, double end)
{
    ZoomSegment segment;
    segment.start = start;
    segment.end = end;
    return segment;
}

class TimelineFixture : public ::testing::Test {
protected:
    static constexpr double w = 1000;

    void SetUp() override
    {
        AppSettings::registerDefaults();
        // A stored export rate would change the frame grid that snapping and labels use; removing
        // it brings back 60 fps.
        AppSettings::remove(QStringLiteral("exportFps"));
        state.setDuration(10);
        model.setClips({makeClip(0, 10)});
    }

    // Reads the current layout on each call, so a position taken before an edit may be out of date
    // after it.
    double xOf(double t) const { return controller.layout().pos(t, w); }

    void press(TimelineRow row, double x, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        controller.press(row, {x, 15}, w, modifiers);
    }
    void click(TimelineRow row, double x, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        press(row, x, modifiers);
        controller.release({x, 15}, w);
    }
    void drag(TimelineRow row, double from, double to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        press(row, from, modifiers);
        // Passes through the midpoint first, so the controller sees two moves, as 150 and 300 for
        // a drag from 0 to 300.
        controller.move({(from + to) / 2, 15}, w);
        controller.move({to, 15}, w);
        controller.release({to, 15}, w);
    }

    EditorModel model;
    TimelineState state;
    // Declared after the model and state it points to, and before the spies that watch it, so it
    // is built and destroyed in a valid order.
    TimelineController controller{&model, &state};
    QSignalSpy seeks{&controller, &TimelineController::seekRequested};
    QSignalSpy toggles{&controller, &TimelineController::togglePlayRequested};
};

} // namespace ostrel::test
