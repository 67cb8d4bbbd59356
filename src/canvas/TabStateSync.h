#pragma once
// Keeps the timeline's TimelineState and the inspector's PanelSelection in
// step with the one state of an editor tab. The tab's CanvasState owns the
// selections, the tool modes and the inspector's group; the
// PlaybackTransport owns the playhead, the hold offset, the parked pause,
// play and loop. The two views hold copies because they are built to run on
// their own: a change in either copy is written to its owner, and every
// change of an owner is written to both copies, so a selection made on the
// canvas, the timeline or the inspector shows in all three.
//
// Echoes end by themselves: a copy is only written where it differs, and
// changes the copies send while they are being written are not read back
// until the write is over (then what they changed on their own is taken in,
// as when the timeline turns its pause tool off on play). Main thread only;
// all four objects must outlive this one.

#include "editor/DwellPark.h"
#include "editor/ItemSelection.h"
#include "settingspanel/PanelGroup.h"

#include <QObject>

#include <optional>

namespace ostrel {

class CanvasState;
class PanelSelection;
class PlaybackTransport;
class TimelineState;

class TabStateSync : public QObject {
    Q_OBJECT
public:
    TabStateSync(CanvasState& canvas, PlaybackTransport& transport, TimelineState& timeline, PanelSelection& panel,
                 QObject* parent = nullptr);

    // Writes the owners' state to both copies now (also done on every change
    // of an owner).
    void push();

private:
    // What the copies share with the owners, in one value.
    struct Shared {
        ItemSelection selection;
        PanelGroup group = PanelGroup::Frame;
        bool cutMode = false;
        bool dwellMode = false;
        bool cropActive = false;
        double current = 0;
        double holdOffset = 0;
        std::optional<DwellPark> dwellPark;
        bool isPlaying = false;
        bool loop = false;
    };

    Shared owners() const;
    Shared timelineCopy() const;
    Shared panelCopy() const;
    void writeTimeline(const Shared& s);
    void writePanel(const Shared& s);
    // Takes what a copy changed since it was last written into the owners.
    void pull();
    bool timelineMoved() const;
    bool panelMoved() const;

    CanvasState& canvas_;
    PlaybackTransport& transport_;
    TimelineState& timeline_;
    PanelSelection& panel_;
    // The copies as last written.
    Shared timelineWritten_;
    Shared panelWritten_;
    bool busy_ = false;
};

} // namespace ostrel
