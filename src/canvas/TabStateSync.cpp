#include "canvas/TabStateSync.h"

#include "canvas/CanvasState.h"
#include "canvas/PlaybackTransport.h"
#include "inspector/PanelSelection.h"
#include "timeline/TimelineState.h"

namespace ostrel {

TabStateSync::TabStateSync(CanvasState& canvas, PlaybackTransport& transport, TimelineState& timeline,
                           PanelSelection& panel, QObject* parent)
    : QObject(parent)
    , canvas_(canvas)
    , transport_(transport)
    , timeline_(timeline)
    , panel_(panel)
{
    connect(&canvas_, &CanvasState::changed, this, &TabStateSync::push);
    connect(&transport_, &PlaybackTransport::stateChanged, this, &TabStateSync::push);
    connect(&timeline_, &TimelineState::changed, this, &TabStateSync::pull);
    connect(&panel_, &PanelSelection::changed, this, &TabStateSync::pull);
    push();
}

TabStateSync::Shared TabStateSync::owners() const
{
    Shared s;
    s.clipIDs = canvas_.selectedClipIDs;
    s.zoomSegmentID = canvas_.selectedZoomSegmentID;
    s.annotationID = canvas_.selectedAnnotationID;
    s.maskID = canvas_.selectedMaskID;
    s.dwellID = canvas_.selectedDwellID;
    s.group = canvas_.settingsGroup;
    s.cutMode = canvas_.cutMode;
    s.dwellMode = canvas_.dwellMode;
    s.cropActive = canvas_.showCrop;
    s.current = transport_.current();
    s.holdOffset = transport_.holdOffset();
    s.dwellPark = transport_.dwellPark();
    s.isPlaying = transport_.isPlaying();
    s.loop = transport_.loopPlayback();
    return s;
}

TabStateSync::Shared TabStateSync::timelineCopy() const
{
    Shared s;
    s.clipIDs = timeline_.selectedClipIDs();
    s.zoomSegmentID = timeline_.selectedSegmentID();
    s.annotationID = timeline_.selectedAnnotationID();
    s.maskID = timeline_.selectedMaskID();
    s.dwellID = timeline_.selectedDwellID();
    s.cutMode = timeline_.cutMode();
    s.dwellMode = timeline_.dwellMode();
    s.cropActive = timeline_.cropActive();
    s.current = timeline_.current();
    s.holdOffset = timeline_.holdOffset();
    s.dwellPark = timeline_.dwellPark();
    s.isPlaying = timeline_.isPlaying();
    s.loop = timeline_.loopEnabled();
    return s;
}

TabStateSync::Shared TabStateSync::panelCopy() const
{
    Shared s;
    s.clipIDs = panel_.clipIDs();
    s.zoomSegmentID = panel_.zoomSegmentID();
    s.annotationID = panel_.annotationID();
    s.maskID = panel_.maskID();
    s.dwellID = panel_.dwellID();
    s.group = panel_.group();
    return s;
}

void TabStateSync::writeTimeline(const Shared& s)
{
    // Tools and selection before the play state: what the timeline changes
    // on its own when playback starts (its pause tool goes off) must come
    // after them to be seen.
    timeline_.setCutMode(s.cutMode);
    timeline_.setDwellMode(s.dwellMode);
    timeline_.setCropActive(s.cropActive);
    timeline_.setSelectedClipIDs(s.clipIDs);
    timeline_.setSelectedSegmentID(s.zoomSegmentID);
    timeline_.setSelectedAnnotationID(s.annotationID);
    timeline_.setSelectedMaskID(s.maskID);
    timeline_.setSelectedDwellID(s.dwellID);
    timeline_.setHoldOffset(s.holdOffset);
    timeline_.setDwellPark(s.dwellPark);
    timeline_.setCurrent(s.current);
    timeline_.setLoopEnabled(s.loop);
    timeline_.setPlaying(s.isPlaying);
}

void TabStateSync::writePanel(const Shared& s)
{
    // The panel rebuilds its column whenever the item it shows changes: new
    // items go in before the old ones are cleared, so a switch from one item
    // to another rebuilds it once, not through the group page.
    const auto items = [&](bool clearing) {
        if (panel_.clipIDs() != s.clipIDs && s.clipIDs.isEmpty() == clearing)
            panel_.setClipIDs(s.clipIDs);
        if (panel_.zoomSegmentID() != s.zoomSegmentID && !s.zoomSegmentID == clearing)
            panel_.setZoomSegmentID(s.zoomSegmentID);
        if (panel_.annotationID() != s.annotationID && !s.annotationID == clearing)
            panel_.setAnnotationID(s.annotationID);
        if (panel_.maskID() != s.maskID && !s.maskID == clearing)
            panel_.setMaskID(s.maskID);
        if (panel_.dwellID() != s.dwellID && !s.dwellID == clearing)
            panel_.setDwellID(s.dwellID);
    };
    items(false);
    if (panel_.group() != s.group)
        panel_.setGroup(s.group);
    items(true);
}

bool TabStateSync::timelineMoved() const
{
    const Shared t = timelineCopy();
    const Shared& w = timelineWritten_;
    return t.clipIDs != w.clipIDs || t.zoomSegmentID != w.zoomSegmentID || t.annotationID != w.annotationID ||
           t.maskID != w.maskID || t.dwellID != w.dwellID || t.cutMode != w.cutMode || t.dwellMode != w.dwellMode ||
           t.current != w.current || t.holdOffset != w.holdOffset || t.dwellPark != w.dwellPark || t.loop != w.loop;
}

bool TabStateSync::panelMoved() const
{
    const Shared p = panelCopy();
    const Shared& w = panelWritten_;
    return p.clipIDs != w.clipIDs || p.zoomSegmentID != w.zoomSegmentID || p.annotationID != w.annotationID ||
           p.maskID != w.maskID || p.dwellID != w.dwellID || p.group != w.group;
}

void TabStateSync::push()
{
    if (busy_)
        return;
    busy_ = true;
    const Shared s = owners();
    writeTimeline(s);
    writePanel(s);
    timelineWritten_ = s;
    panelWritten_ = s;
    busy_ = false;
    // A copy that answered the write by changing itself is read back.
    if (timelineMoved() || panelMoved())
        pull();
}

void TabStateSync::pull()
{
    if (busy_)
        return;
    busy_ = true;
    const Shared t = timelineCopy();
    const Shared p = panelCopy();
    const Shared& tw = timelineWritten_;
    const Shared& pw = panelWritten_;

    // The playhead, in the order the timeline writes it before it seeks.
    if (t.holdOffset != tw.holdOffset)
        transport_.setHoldOffset(t.holdOffset);
    if (t.dwellPark != tw.dwellPark)
        transport_.setDwellPark(t.dwellPark);
    if (t.current != tw.current)
        transport_.setCurrent(t.current);
    if (t.loop != tw.loop)
        transport_.setLoopPlayback(t.loop);

    bool touched = false;
    const auto take = [&touched](auto& owner, const auto& copy, const auto& written) {
        if (copy == written || owner == copy)
            return;
        owner = copy;
        touched = true;
    };
    take(canvas_.cutMode, t.cutMode, tw.cutMode);
    take(canvas_.dwellMode, t.dwellMode, tw.dwellMode);
    for (const auto& [copy, written] : {std::pair{&t, &tw}, std::pair{&p, &pw}}) {
        take(canvas_.selectedClipIDs, copy->clipIDs, written->clipIDs);
        take(canvas_.selectedZoomSegmentID, copy->zoomSegmentID, written->zoomSegmentID);
        take(canvas_.selectedAnnotationID, copy->annotationID, written->annotationID);
        take(canvas_.selectedMaskID, copy->maskID, written->maskID);
        take(canvas_.selectedDwellID, copy->dwellID, written->dwellID);
    }
    take(canvas_.settingsGroup, p.group, pw.group);
    busy_ = false;
    // Either way the copies are written again from the owners.
    if (touched)
        canvas_.touch();
    else
        push();
}

} // namespace ostrel
