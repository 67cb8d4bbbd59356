#include "canvas/TabStateSync.h"

#include "canvas/CanvasState.h"
#include "canvas/PlaybackTransport.h"
#include "settingspanel/PanelSelection.h"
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
    s.selection = canvas_.selection;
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
    s.selection = timeline_.selection();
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
    s.selection = panel_.items();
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
    timeline_.setSelection(s.selection);
    timeline_.setHoldOffset(s.holdOffset);
    timeline_.setDwellPark(s.dwellPark);
    timeline_.setCurrent(s.current);
    timeline_.setLoopEnabled(s.loop);
    timeline_.setPlaying(s.isPlaying);
}

void TabStateSync::writePanel(const Shared& s)
{
    // The panel rebuilds its column whenever what it shows changes: an item
    // selected goes in before a new group, a selection cleared after it, so
    // that the column passes through no page it does not end on.
    const bool itemsDiffer = panel_.items() != s.selection;
    if (itemsDiffer && !s.selection.isEmpty())
        panel_.setItems(s.selection);
    if (panel_.group() != s.group)
        panel_.setGroup(s.group);
    if (itemsDiffer && s.selection.isEmpty())
        panel_.setItems(s.selection);
}

bool TabStateSync::timelineMoved() const
{
    const Shared t = timelineCopy();
    const Shared& w = timelineWritten_;
    return t.selection != w.selection || t.cutMode != w.cutMode || t.dwellMode != w.dwellMode ||
           t.current != w.current || t.holdOffset != w.holdOffset || t.dwellPark != w.dwellPark || t.loop != w.loop;
}

bool TabStateSync::panelMoved() const
{
    const Shared p = panelCopy();
    const Shared& w = panelWritten_;
    return p.selection != w.selection || p.group != w.group;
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
    take(canvas_.selection, t.selection, tw.selection);
    take(canvas_.selection, p.selection, pw.selection);
    take(canvas_.settingsGroup, p.group, pw.group);
    busy_ = false;
    // Either way the copies are written again from the owners.
    if (touched)
        canvas_.touch();
    else
        push();
}

} // namespace ostrel

#include "moc_TabStateSync.cpp"
