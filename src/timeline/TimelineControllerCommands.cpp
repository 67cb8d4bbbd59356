// The timeline's commands: the menu actions on its blocks, the toolbar's
// buttons and the edits a click in a tool makes.

#include "timeline/TimelineController.h"

#include "timeline/ClipEdits.h"
#include "timeline/DwellEdits.h"
#include "timeline/ZoomLaneEdits.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

// ---- Context menus

bool TimelineController::canMergeSelection() const
{
    return ClipEdits::canMerge(model_->clips(), state_->selectedClipIDs());
}

// Works on a copy of the clip list. When the merge yields no id, neither the model nor the
// selection is touched.
void TimelineController::mergeSelectedClips()
{
    std::vector<Clip> clips = model_->clips();
    const std::optional<QUuid> merged = ClipEdits::merge(clips, state_->selectedClipIDs());
    if (!merged)
        return;
    model_->setClips(clips);
    // Runs after the model write, so the id being selected is already in the model's list; the
    // earlier multiple selection collapses to this one clip.
    state_->setSelectedClipIDs({*merged});
}

// The selection goes to the edit as a local that it may change, and is written back even when no
// dwell was removed and the model write is skipped.
void TimelineController::deleteDwell(const QUuid& id)
{
    std::vector<Dwell> dwells = model_->dwells();
    std::optional<QUuid> selected = state_->selectedDwellID();
    if (DwellEdits::remove(dwells, id, selected))
        model_->setDwells(dwells);
    state_->setSelectedDwellID(selected);
}

void TimelineController::deleteZoomSegment(const QUuid& id)
{
    std::vector<ZoomSegment> segments = model_->zoomSegments();
    std::optional<QUuid> selected = state_->selectedSegmentID();
    if (ZoomLaneEdits::remove(segments, id, selected))
        model_->setZoomSegments(segments);
    state_->setSelectedSegmentID(selected);
}

// An unknown id causes no model write, but a selection or hover still holding that id is dropped
// all the same, so neither keeps pointing at a missing block.
void TimelineController::deleteAnnotation(const QUuid& id)
{
    std::vector<Annotation> annotations = model_->annotations();
    if (std::erase_if(annotations, [&](const Annotation& a) { return a.id == id; }) > 0)
        model_->setAnnotations(annotations);
    if (state_->selectedAnnotationID() == id)
        state_->setSelectedAnnotationID(std::nullopt);
    if (hoveredAnnID_ == id)
        hoveredAnnID_.reset();
}

void TimelineController::deleteMask(const QUuid& id)
{
    std::vector<MaskRegion> masks = model_->masks();
    if (std::erase_if(masks, [&](const MaskRegion& m) { return m.id == id; }) > 0)
        model_->setMasks(masks);
    if (state_->selectedMaskID() == id)
        state_->setSelectedMaskID(std::nullopt);
    if (hoveredMaskID_ == id)
        hoveredMaskID_.reset();
}

// ---- Toolbar

void TimelineController::jumpToStart()
{
    const TimelineLayout l = layout();
    // The offset is negative before the trim start: with a lead of 2 s it becomes -2 while the
    // current time is the trim start itself. All three state values are set before the signal, so
    // a directly connected slot already reads the new position.
    state_->setHoldOffset(-l.lead());
    state_->setDwellPark(std::nullopt);
    state_->setCurrent(l.trimStart());
    Q_EMIT seekRequested(l.trimStart());
}

void TimelineController::jumpToEnd()
{
    const TimelineLayout l = layout();
    // Mirrors the jump to the start with a positive offset: a tail of 3 s gives +3 on top of the
    // trim end.
    state_->setHoldOffset(l.tail());
    state_->setDwellPark(std::nullopt);
    state_->setCurrent(l.trimEnd());
    Q_EMIT seekRequested(l.trimEnd());
}

void TimelineController::toggleCutMode()
{
    state_->setCutMode(!state_->cutMode());
    // Only switching the tool off clears the hover line; switching it on leaves the line where it
    // is.
    if (!state_->cutMode())
        setHoverX(std::nullopt);
}

void TimelineController::toggleDwellMode()
{
    state_->setDwellMode(!state_->dwellMode());
    if (!state_->dwellMode())
        setHoverX(std::nullopt);
}

// Does nothing when the pause tool is off, and leaves cut mode as it is.
void TimelineController::cancelTools()
{
    if (state_->dwellMode()) {
        state_->setDwellMode(false);
        setHoverX(std::nullopt);
    }
}

void TimelineController::clearSelectionFromToolbar() { state_->clearSelection(); }

void TimelineController::setTimelineZoom(double zoom)
{
    // NaN needs its own case because std::clamp would hand it back unchanged, and it would then
    // never equal the stored zoom below. Otherwise 0.5 becomes 1 and 7 becomes 4.
    zoom = std::isnan(zoom) ? 1.0 : std::clamp(zoom, 1.0, 4.0);
    // Compares after clamping, so asking for 7 while already at 4 emits no signal.
    if (zoom == timelineZoom_)
        return;
    timelineZoom_ = zoom;
    Q_EMIT timelineZoomChanged(zoom);
}

// ---- Edits

void TimelineController::split(double t)
{
    std::vector<Clip> clips = model_->clips();
    // A refused split returns before the tool is switched off, so cut mode stays on for another
    // click.
    if (!ClipEdits::split(clips, t))
        return;
    model_->setClips(clips);
    setHoverX(std::nullopt);
    state_->setCutMode(false);
}

void TimelineController::insertDwell(double t)
{
    std::vector<Dwell> dwells = model_->dwells();
    // Without an id nothing is written and the pause tool stays on; on success the new dwell is
    // selected and the tool goes off after this one insertion.
    const std::optional<QUuid> id = DwellEdits::insert(dwells, model_->clips(), t);
    if (!id)
        return;
    model_->setDwells(dwells);
    state_->setSelection(state_->selection().pressedDwell(*id));
    setHoverX(std::nullopt);
    state_->setDwellMode(false);
}

void TimelineController::addSegment(double t)
{
    std::vector<ZoomSegment> segments = model_->zoomSegments();
    const std::optional<QUuid> id =
        ZoomLaneEdits::add(segments, t, state_->duration(), defaultZoomLevel(), newSegmentMode());
    if (!id)
        return;
    model_->setZoomSegments(segments);
    state_->setSelection(state_->selection().addedZoomSegment(*id));
}

// Unlike the delete commands, this returns before writing the selection when the clamp reports no
// change.
void TimelineController::clampZoomSegments(double from, double to)
{
    std::vector<ZoomSegment> segments = model_->zoomSegments();
    std::optional<QUuid> selected = state_->selectedSegmentID();
    if (!ClipEdits::clampZoomSegments(segments, from, to, selected))
        return;
    model_->setZoomSegments(segments);
    state_->setSelectedSegmentID(selected);
}

} // namespace ostrel
