#pragma once
// The editor tab's view state that the timeline reads and writes: the
// playhead (source seconds, hold offset, parked pause), the selection of
// timeline items (one ItemSelection), the tool modes and the transport's flags. The editor view
// owns one per tab and shares it with the canvas and the inspector, so all
// show one selection; the document itself stays in the EditorModel.
//
// Every property has a getter, a setter and a `<name>Changed` signal, sent
// only when the value really changes; changed() follows every change.
// Main thread only.

#include "editor/DwellPark.h"
#include "editor/ItemSelection.h"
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
    OSTREL_TIMELINE_STATE(ItemSelection, selection, setSelection);

public:
    // One kind of the selection, read or replaced alone.
    const QSet<QUuid>& selectedClipIDs() const { return selection_.clipIDs; }
    const std::optional<QUuid>& selectedSegmentID() const { return selection_.zoomSegmentID; }
    const std::optional<QUuid>& selectedAnnotationID() const { return selection_.annotationID; }
    const std::optional<QUuid>& selectedMaskID() const { return selection_.maskID; }
    const std::optional<QUuid>& selectedDwellID() const { return selection_.dwellID; }
    void setSelectedClipIDs(const QSet<QUuid>& ids) { setSelectionField(&ItemSelection::clipIDs, ids); }
    void setSelectedSegmentID(const std::optional<QUuid>& id) { setSelectionField(&ItemSelection::zoomSegmentID, id); }
    void setSelectedAnnotationID(const std::optional<QUuid>& id) { setSelectionField(&ItemSelection::annotationID, id); }
    void setSelectedMaskID(const std::optional<QUuid>& id) { setSelectionField(&ItemSelection::maskID, id); }
    void setSelectedDwellID(const std::optional<QUuid>& id) { setSelectionField(&ItemSelection::dwellID, id); }
    void clearSelection() { setSelection({}); }

Q_SIGNALS:
    void changed();

private:
    template <class T>
    void setSelectionField(T ItemSelection::*field, const T& value)
    {
        ItemSelection next = selection_;
        next.*field = value;
        setSelection(next);
    }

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
