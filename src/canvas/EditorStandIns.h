#pragma once
// The least of the timeline and the inspector that the editor tab needs
// until their own views take these places: each shows the inputs it is
// handed and calls back through the same callbacks the full views take.
// Main thread only.

#include "canvas/CanvasState.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace ostrel {

class FButton;
class FTrackSlider;

// The timeline under the preview: play, a scrub track over the recording and
// the playhead's time.
class TimelineStandIn : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(double seconds)> onSeek;
        std::function<void()> onTogglePlay;
    };
    TimelineStandIn(Callbacks callbacks, QWidget* parent = nullptr);
    void show(double current, double duration, bool isPlaying);
    // A scrub to a fraction of the recording, as a pointer drag gives it.
    void scrubTo(double fraction);

private:
    Callbacks callbacks_;
    FButton* play_;
    FTrackSlider* track_;
    QLabel* time_;
    double duration_ = 0.01;
};

// The inspector column: the open group.
class InspectorStandIn : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 365;
    explicit InspectorStandIn(QWidget* parent = nullptr);
    void showGroup(InspectorGroup group);

private:
    QLabel* group_;
};

} // namespace ostrel
