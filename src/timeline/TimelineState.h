#pragma once
// The editor tab's view state that the timeline reads and writes: the
// playhead (source seconds, hold offset, parked pause), the selection of
// timeline items, the tool modes and the transport's flags. The editor view
// owns one per tab and shares it with the canvas and the inspector, so all
// show one selection; the document itself stays in the EditorModel.
//
// Every property has a getter, a setter and a `<name>Changed` signal, sent
// only when the value really changes; changed() follows every change.
// Main thread only.

#include "editor/DwellPark.h"
#include "model/ZoomSegment.h"

#include <QObject>
#include <QSet>
#include <QUuid>

#include <optional>

#define OSTREL_TIMELINE_STATE(Type, name, setter)                                                                 \
public:                                                                                                           \
    const Type& name() const { return name##_; }                                                                 \
    void setter(const Type& value) { write(name##_, value, &TimelineState::name##Changed); }                     \
    Q_SIGNAL void name##Changed();                                                                                \
                                                                                                                  \
private:                                                                                                          \
    Type name##_

namespace ostrel {

class TimelineState : public QObject {
    Q_OBJECT

public:
    explicit TimelineState(QObject* parent = nullptr);

    // ---- Playhead
    OSTREL_TIMELINE_STATE(double, current, setCurrent) = 0;
    OSTREL_TIMELINE_STATE(double, holdOffset, setHoldOffset) = 0;
    OSTREL_TIMELINE_STATE(std::optional<DwellPark>, dwellPark, setDwellPark);
    // Length of the source movie, seconds.
    OSTREL_TIMELINE_STATE(double, duration, setDuration) = 0;

    // ---- Transport and tools
    OSTREL_TIMELINE_STATE(bool, isPlaying, setPlaying) = false;
    OSTREL_TIMELINE_STATE(bool, loopEnabled, setLoopEnabled) = false;
    OSTREL_TIMELINE_STATE(bool, cutMode, setCutMode) = false;
    OSTREL_TIMELINE_STATE(bool, dwellMode, setDwellMode) = false;
    OSTREL_TIMELINE_STATE(bool, cropActive, setCropActive) = false;

    // ---- Selection of timeline items
    OSTREL_TIMELINE_STATE(QSet<QUuid>, selectedClipIDs, setSelectedClipIDs);
    OSTREL_TIMELINE_STATE(std::optional<QUuid>, selectedSegmentID, setSelectedSegmentID);
    OSTREL_TIMELINE_STATE(std::optional<QUuid>, selectedAnnotationID, setSelectedAnnotationID);
    OSTREL_TIMELINE_STATE(std::optional<QUuid>, selectedMaskID, setSelectedMaskID);
    OSTREL_TIMELINE_STATE(std::optional<QUuid>, selectedDwellID, setSelectedDwellID);

public:
    // Clears the clip, zoom-segment, annotation, mask and pause selections.
    void clearSelection();

Q_SIGNALS:
    void changed();

private:
    template <class T, class Signal>
    void write(T& field, const T& value, Signal signal)
    {
        if (field == value)
            return;
        field = value;
        Q_EMIT(this->*signal)();
        Q_EMIT changed();
    }
};

} // namespace ostrel

#undef OSTREL_TIMELINE_STATE
