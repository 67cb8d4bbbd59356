/*
 * Runs the timeline's pointer gestures: a press finds the block under the pointer, sets the
 * selection and stores a drag record with the item as it was; each move recomputes the item from
 * that record and the distance to the press point; the release drops the record. Changed lists are
 * written back to the model, positions go to the shared state, and playback and preview are asked
 * for through signals. Hit tests and conversions build a fresh layout, so they follow the current
 * model. The order press, move, release matters, since moves do nothing without an active gesture.
 */
#include "timeline/TimelineController.h"

#include "platform/desktop/AppSettings.h"
#include "timeline/DwellEdits.h"
#include "timeline/FrameGrid.h"
#include "timeline/LaneItemEdits.h"
#include "timeline/TimelineBlocks.h"
#include "timeline/TimelinePainter.h"
#include "timeline/ZoomLaneEdits.h"
#include "uikit/FHover.h"
#include "uikit/TimedTransition.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

// Horizontal travel below which a release counts as a click; vertical travel is not looked at.
constexpr double clickSlop = 3;

bool duplicating(Qt::KeyboardModifiers modifiers)
{
    return modifiers.testFlag(Qt::AltModifier) && modifiers.testFlag(Qt::ShiftModifier);
}

// The item of a row with this id; the id comes from a hit on the same
// items, so it is there.
template <class Item>
const Item& timelineItemWithId(const std::vector<Item>& items, const QUuid& id)
{
    return *std::find_if(items.begin(), items.end(), [&](const Item& item) { return item.id == id; });
}

} // namespace

TimelineController::TimelineController(EditorModel* model, TimelineState* state, QObject* parent)
    : QObject(parent)
    , model_(model)
    , state_(state)
    , hoverIn_(new TimedTransition(FHover::fadeMs, TimedTransition::easeInOut(), 0, this))
    , hoverOut_(new TimedTransition(FHover::fadeMs, TimedTransition::easeInOut(), 0, this))
{
    // Each step of either fade asks for a repaint.
    connect(hoverIn_, &TimedTransition::changed, this, &TimelineController::viewChanged);
    connect(hoverOut_, &TimedTransition::changed, this, &TimelineController::viewChanged);
}

double TimelineController::hoverProgress(const QUuid& id) const
{
    // A block entered again while it still fades out matches both ids; the rising fade is the one
    // that counts.
    if (fadingIn_ == id)
        return hoverIn_->value();
    if (fadingOut_ == id)
        return hoverOut_->value();
    return 0;
}

void TimelineController::fadeHoverTo(std::optional<QUuid> hovered)
{
    // Called on every pointer move, so staying on the same block must not restart its fade.
    if (hovered == fadingIn_)
        return;
    if (fadingIn_) {
        // The block being left takes over the outgoing fade at the level it had reached, then
        // heads for 0. There is one outgoing fade, so going quickly from A over B to C drops what
        // was left of A's.
        fadingOut_ = fadingIn_;
        hoverOut_->setTarget(hoverIn_->value(), false);
        hoverOut_->setTarget(0);
    }
    fadingIn_ = hovered;
    hoverIn_->setTarget(0, false);
    if (hovered)
        hoverIn_->setTarget(1);
}

TimelineInputs TimelineController::inputs() const
{
    TimelineInputs in;
    in.clips = model_->clips();
    in.dwells = model_->dwells();
    in.duration = state_->duration();
    in.current = state_->current();
    in.holdOffset = state_->holdOffset();
    in.dwellPark = state_->dwellPark();
    // With no animation chosen the fade counts as 0, even if a duration is still stored.
    in.enterFade = model_->enterAnimation() != CardAnimationType::None ? model_->enterDuration() : 0;
    in.enterHoldsVideo = model_->enterHold();
    in.exitFade = model_->exitAnimation() != CardAnimationType::None ? model_->exitDuration() : 0;
    in.exitHoldsVideo = model_->exitHold();
    // Drags in progress are part of the inputs, so a layout built during a drag knows the item's
    // state at the press.
    in.dwellDragOriginal = dwellDragOriginal_;
    in.clipDrag = clipDrag_;
    in.showZoomTrack = state_->duration() > 0.1 && model_->autoZoomEnabled();
    in.hasAnnotations = !model_->annotations().empty();
    in.hasMasks = !model_->masks().empty();
    return in;
}

double TimelineController::defaultZoomLevel() { return AppSettings::doubleValue(QStringLiteral("newSegmentLevel")); }

ZoomSegment::Mode TimelineController::newSegmentMode() const
{
    // Auto needs a recorded cursor track; without one a new segment starts as Manual.
    return model_->cursorTrack ? ZoomSegment::Mode::Auto : ZoomSegment::Mode::Manual;
}

QString TimelineController::playheadLabel() const
{
    const TimelineLayout l = layout();
    // The label counts output time from the start of the enter hold. A negative offset lies in
    // that hold: with a lead of 2 s, -0.5 reads as 1.5 s. A positive one lies after the clips:
    // lead 2, clips 10 and offset 0.5 read as 12.5 s.
    const double hold = state_->holdOffset();
    if (hold < -0.0001)
        return FrameGrid::label(l.lead() + hold);
    if (hold > 0.0001)
        return FrameGrid::label(l.lead() + l.outputDisplayLength() + hold);
    return FrameGrid::label(l.outputDisplayTime(state_->current()) + l.lead());
}

// ---- Seeking

void TimelineController::seekOnClips(double t)
{
    // A NaN or infinite time is dropped before any state changes.
    if (!std::isfinite(t))
        return;
    // A seek on the clips leaves any hold or pause position. The state is written before the
    // signal, so a directly connected slot already reads the new time.
    state_->setHoldOffset(0);
    state_->setDwellPark(std::nullopt);
    state_->setCurrent(t);
    Q_EMIT seekRequested(t);
}

void TimelineController::pauseIfPlaying()
{
    // The signal toggles, so sending it while paused would start playback.
    if (state_->isPlaying())
        Q_EMIT togglePlayRequested();
}

void TimelineController::preview(std::optional<double> t)
{
    // No preview frames while playing, where they would compete with the playback position.
    if (!previewAvailable || state_->isPlaying())
        return;
    // An empty time ends the preview; a time that is not finite neither shows a frame nor ends
    // one.
    if (t && std::isfinite(*t))
        Q_EMIT previewFrameRequested(*t);
    else if (!t)
        Q_EMIT previewEnded();
}

// Unlike seekOnClips, this can also place the playhead in the enter and exit holds.
void TimelineController::scrubTo(double x, double width)
{
    pauseIfPlaying();
    const TimelineLayout l = layout();
    const double all = std::max(0.001, l.total());
    // NaN passes through a clamp unchanged, so it is mapped to 0 first.
    const double clamped = std::isnan(x) ? 0 : std::clamp(x, 0.0, width);
    // Output seconds from the start of the clips. With a total of 13 s, a lead of 2, clips of 10
    // and a width of 1300, x = 100 gives -1, in the enter hold, and x = 1250 gives 10.5, which is
    // 0.5 s into the exit hold.
    const double o = all * clamped / width - l.lead();
    if (o < 0) {
        // In a hold the current time rests at the nearer trim end and the offset alone tells the
        // position.
        state_->setHoldOffset(std::max(o, -l.lead()));
        state_->setDwellPark(std::nullopt);
        state_->setCurrent(l.trimStart());
        Q_EMIT seekRequested(l.trimStart());
        return;
    }
    if (o > l.outputDisplayLength()) {
        state_->setHoldOffset(std::min(l.tail(), o - l.outputDisplayLength()));
        state_->setDwellPark(std::nullopt);
        state_->setCurrent(l.trimEnd());
        Q_EMIT seekRequested(l.trimEnd());
        return;
    }
    const DisplayHit hit = l.displayHit(x, width);
    if (!std::isfinite(hit.time))
        return;
    state_->setHoldOffset(0);
    // The time alone does not tell how far into a pause the playhead is, so the pause's id and the
    // offset are kept with it. Elsewhere the park is cleared.
    state_->setDwellPark(hit.dwell ? std::optional<DwellPark>(DwellPark{hit.dwell->id, hit.offset}) : std::nullopt);
    state_->setCurrent(hit.time);
    Q_EMIT seekRequested(hit.time);
}

// ---- Pointer

void TimelineController::press(TimelineRow row, QPointF point, double width, Qt::KeyboardModifiers modifiers)
{
    // Callers divide by the width further down, so it must be positive.
    width = std::max(1.0, width);
    // Set before the row handlers run: they take a first drag step at once, and its distance has
    // to come out as 0.
    pressPoint_ = point;
    active_ = Gesture::None;
    switch (row) {
    case TimelineRow::Ruler: {
        const TimelineLayout l = layout();
        const double px = l.playheadX(l.clipSpans(width), width);
        // The label takes presses up to 6 points outside its drawn box.
        const QRectF label = TimelinePainter::playheadLabelRect(playheadLabel(), px, width).adjusted(-6, -6, 6, 6);
        // A drag begun on the label may enter the holds; one begun elsewhere on the ruler seeks on
        // the clips only.
        active_ = label.contains(point) ? Gesture::Scrub : Gesture::RulerDrag;
        // Acts at once, so a press without any movement already places the playhead.
        move(point, width);
        break;
    }
    case TimelineRow::Track:
        pressTrack(point, width, modifiers);
        break;
    case TimelineRow::ZoomLane:
        pressZoomLane(point, width, modifiers);
        break;
    case TimelineRow::AnnotationLane:
        pressAnnotationLane(point, width, modifiers);
        break;
    case TimelineRow::MaskLane:
        pressMaskLane(point, width);
        break;
    case TimelineRow::None:
        break;
    }
    Q_EMIT viewChanged();
}

bool TimelineController::pressTrack(QPointF point, double width, Qt::KeyboardModifiers modifiers)
{
    const TimelineLayout l = layout();
    // Both modes act on the press itself. The Tap gesture then swallows the moves until the
    // release. Pausing wins if both modes are on.
    if (state_->cutMode() || state_->dwellMode()) {
        const double t = l.displayHit(point.x(), width).time;
        active_ = Gesture::Tap;
        if (state_->dwellMode())
            insertDwell(t);
        else
            split(t);
        return true;
    }
    const std::optional<BlockHit> hit = blockAt(TimelineRow::Track, point, width);
    if (hit && hit->kind == BlockKind::Dwell) {
        // Holds the pause as it was at the press; the drag is measured from it.
        dwellDragOriginal_ = timelineItemWithId(l.activeDwells(), hit->id);
        state_->setSelection(state_->selection().pressedDwell(hit->id));
        cursor_ = Qt::ClosedHandCursor;
        active_ = Gesture::Dwell;
        return true;
    }
    if (hit && hit->kind == BlockKind::Clip) {
        const std::vector<ClipSpan> spans = l.clipSpans(width);
        // The hit came from a layout with the same inputs and width, so the span with its id is
        // present and the result can be dereferenced.
        const ClipSpan& span = *std::find_if(spans.begin(), spans.end(),
                                             [&](const ClipSpan& s) { return s.clip.id == hit->id; });
        const QRectF& block = hit->block;
        pauseIfPlaying();
        ClipDrag drag;
        drag.id = span.clip.id;
        drag.original = span.clip;
        // Seconds per point are fixed at the press, so a total that changes while trimming does
        // not alter how far a point moves the edge.
        drag.secondsPerPoint = l.total() / width;
        if (modifiers.testFlag(Qt::ShiftModifier)) {
            QSet<QUuid> selected = state_->selectedClipIDs();
            // Removal reports whether the id was there, so Shift toggles the clip: a selected one
            // is dropped, another is added.
            if (!selected.remove(span.clip.id))
                selected.insert(span.clip.id);
            state_->setSelection(state_->selection().pressedClips(selected));
            // This zone ignores moves, so a Shift press neither trims nor seeks.
            drag.zone = ClipDrag::Zone::Select;
        } else {
            state_->setSelection(state_->selection().pressedClips({span.clip.id}));
            const double d = point.x() - block.left();
            // The leading zone is tested first and wins on a clip too narrow for both.
            drag.zone = d < TimelineBlocks::edgeZone                   ? ClipDrag::Zone::Leading
                        : d > block.width() - TimelineBlocks::edgeZone ? ClipDrag::Zone::Trailing
                                                                       : ClipDrag::Zone::Scrub;
        }
        // Must be stored before clipChange, which returns at once without a drag record. That
        // first step makes a press on the clip's body seek immediately.
        clipDrag_ = drag;
        active_ = Gesture::Clip;
        clipChange(point, width);
        return true;
    }
    // Between blocks and on the holds, the track scrubs.
    active_ = Gesture::Scrub;
    scrubTo(point.x(), width);
    return true;
}

bool TimelineController::onLaneBackground(double x, double width) const
{
    const TimelineLayout l = layout();
    // The holds at both ends are not lane background; a press there starts no gesture.
    return x >= TimelineBlocks::leadX(l, width) && x <= width - TimelineBlocks::tailX(l, width);
}

bool TimelineController::pressZoomLane(QPointF point, double width, Qt::KeyboardModifiers modifiers)
{
    if (const std::optional<BlockHit> hit = blockAt(TimelineRow::ZoomLane, point, width)) {
        std::vector<ZoomSegment> segments = model_->zoomSegments();
        // A copy, not a reference, because the push_back below may move the vector's elements.
        const ZoomSegment pressed = timelineItemWithId(segments, hit->id);
        const QRectF& block = hit->block;
        if (duplicating(modifiers)) {
            // The pressed segment stays where it is and the new copy is dragged. It is moved as a
            // whole wherever it was grabbed, and the flag has the release settle where it lands.
            ZoomSegment copy = pressed;
            copy.id = QUuid::createUuid();
            segments.push_back(copy);
            model_->setZoomSegments(segments);
            state_->setSelection(state_->selection().pressedZoomSegment(copy.id));
            zoomDrag_ = ZoomDrag{copy.id, LaneDragZone::Move, copy, true};
        } else {
            state_->setSelection(state_->selection().pressedZoomSegment(pressed.id));
            zoomDrag_ =
                ZoomDrag{pressed.id, TimelineBlocks::zoneAt(point.x() - block.left(), block.width()), pressed, false};
        }
        active_ = Gesture::Zoom;
        zoomChange(point, width);
        return true;
    }
    if (!onLaneBackground(point.x(), width))
        return false;
    // An empty spot on this lane only changes the selection; unlike the other lanes it does not
    // seek.
    state_->setSelection(state_->selection().pressedZoomBackground());
    active_ = Gesture::ZoomBackground;
    return true;
}

bool TimelineController::pressAnnotationLane(QPointF point, double width, Qt::KeyboardModifiers modifiers)
{
    if (const std::optional<BlockHit> hit = blockAt(TimelineRow::AnnotationLane, point, width)) {
        // Copied because setAnnotations below replaces the list this came from.
        const Annotation pressed = timelineItemWithId(model_->annotations(), hit->id);
        const QRectF& block = hit->block;
        if (duplicating(modifiers)) {
            Annotation copy = pressed;
            copy.id = QUuid::createUuid();
            std::vector<Annotation> annotations = model_->annotations();
            annotations.push_back(copy);
            model_->setAnnotations(annotations);
            state_->setSelection(state_->selection().pressedAnnotation(copy.id));
            // No duplicate flag here: annotations may overlap, so a dropped copy needs no
            // settling.
            annDrag_ = AnnDrag{copy.id, LaneDragZone::Move, copy};
        } else {
            state_->setSelection(state_->selection().pressedAnnotation(pressed.id));
            annDrag_ = AnnDrag{pressed.id, TimelineBlocks::zoneAt(point.x() - block.left(), block.width()), pressed};
        }
        active_ = Gesture::Annotation;
        annChange(point, width);
        return true;
    }
    if (!onLaneBackground(point.x(), width))
        return false;
    active_ = Gesture::LaneScrub;
    // Runs the first seek right away instead of waiting for movement.
    move(point, width);
    return true;
}

bool TimelineController::pressMaskLane(QPointF point, double width)
{
    if (const std::optional<BlockHit> hit = blockAt(TimelineRow::MaskLane, point, width)) {
        const MaskRegion pressed = timelineItemWithId(model_->masks(), hit->id);
        const QRectF& block = hit->block;
        state_->setSelection(state_->selection().pressedMask(pressed.id));
        // An open start or end is taken as 0 or the full duration, so the drag has numbers to work
        // with.
        maskDrag_ = MaskDrag{pressed.id, TimelineBlocks::zoneAt(point.x() - block.left(), block.width()),
                             pressed.start.value_or(0), pressed.end.value_or(state_->duration())};
        active_ = Gesture::Mask;
        maskChange(point, width);
        return true;
    }
    if (!onLaneBackground(point.x(), width))
        return false;
    active_ = Gesture::LaneScrub;
    move(point, width);
    return true;
}

void TimelineController::move(QPointF point, double width)
{
    width = std::max(1.0, width);
    switch (active_) {
    // These gestures have nothing to follow, and returning here also skips the repaint.
    case Gesture::None:
    case Gesture::Tap:
    case Gesture::ZoomBackground:
        return;
    case Gesture::Scrub:
        scrubTo(point.x(), width);
        break;
    case Gesture::RulerDrag:
        state_->setSelection(state_->selection().pressedZoomBackground());
        pauseIfPlaying();
        // Seeks through the clips, which resets a hold offset or pause position left by a scrub.
        seekOnClips(layout().displayHit(point.x(), width).time);
        break;
    case Gesture::LaneScrub:
        pauseIfPlaying();
        state_->setSelection(state_->selection().pressedEmptyLane());
        seekOnClips(layout().displayHit(point.x(), width).time);
        break;
    case Gesture::Clip:
        clipChange(point, width);
        break;
    case Gesture::Dwell: {
        if (!dwellDragOriginal_)
            return;
        std::vector<Dwell> dwells = model_->dwells();
        // Distance from the press in output seconds: 40 points on a row 800 wide with a total of
        // 20 s are 1 s. The clip's speed is applied in DwellEdits::drag.
        const double outputSeconds = layout().total() * (point.x() - pressPoint_.x()) / width;
        if (DwellEdits::drag(dwells, model_->clips(), *dwellDragOriginal_, outputSeconds))
            model_->setDwells(dwells);
        break;
    }
    case Gesture::Zoom:
        zoomChange(point, width);
        break;
    case Gesture::Annotation:
        annChange(point, width);
        break;
    case Gesture::Mask:
        maskChange(point, width);
        break;
    }
    Q_EMIT viewChanged();
}

void TimelineController::clipChange(QPointF point, double width)
{
    if (!clipDrag_)
        return;
    std::vector<Clip> clips = model_->clips();
    // Looked up anew at each step, since the clip may have gone from the model since the press.
    const auto found = std::find_if(clips.begin(), clips.end(), [&](const Clip& c) { return c.id == clipDrag_->id; });
    if (found == clips.end())
        return;
    const std::size_t i = std::size_t(found - clips.begin());
    const Clip& orig = clipDrag_->original;
    Clip& clip = clips[i];
    // Points become output seconds, then source seconds through the speed: 40 points at 0.025 s
    // each on a clip at speed 2 move the edge by 2 s of source.
    const double delta =
        (point.x() - pressPoint_.x()) * clipDrag_->secondsPerPoint * TimelineLayout::effectiveSpeed(clip);
    const TimelineLayout l = layout();
    switch (clipDrag_->zone) {
    case ClipDrag::Zone::Leading: {
        const double prevEnd = i > 0 ? clips[i - 1].end : 0;
        // Measured from the start held at the press, so steps do not add up.
        const double snapped = l.snapToPlayhead(orig.start + delta, clip.speed.value_or(1));
        // Snapping comes first so that the limits overrule it: the start stays behind the previous
        // clip's end, and last of all the least trim length is kept. With the previous clip ending
        // at 4, a snapped start of 3.5 becomes 4.
        const double start = std::min(std::max(prevEnd, snapped), clip.end - TimelineLayout::minTrimLength);
        // The model is written only for a real change, not for every pointer move.
        if (std::isfinite(start) && start != clip.start) {
            clip.start = start;
            model_->setClips(clips);
        }
        // Passes the span between the previous clip's end and this clip's start.
        clampZoomSegments(prevEnd, clip.start);
        preview(clip.start);
        break;
    }
    case ClipDrag::Zone::Trailing: {
        // The last clip can be extended up to the end of the recording.
        const double nextStart = i + 1 < clips.size() ? clips[i + 1].start : state_->duration();
        const double snapped = l.snapToPlayhead(orig.end + delta, clip.speed.value_or(1));
        // With the next clip starting at 10, an end pulled to 11 stops at 10; pulled too far left,
        // it stops at the least trim length.
        const double end = std::max(std::min(snapped, nextStart), clip.start + TimelineLayout::minTrimLength);
        if (std::isfinite(end) && end != clip.end) {
            clip.end = end;
            model_->setClips(clips);
        }
        clampZoomSegments(clip.end, nextStart);
        preview(clip.end);
        break;
    }
    case ClipDrag::Zone::Scrub:
        seekOnClips(l.displayHit(point.x(), width).time);
        break;
    case ClipDrag::Zone::Select:
        break;
    }
}

void TimelineController::zoomChange(QPointF point, double width)
{
    if (!zoomDrag_)
        return;
    const TimelineLayout l = layout();
    // The speed is read at the segment's original start for the whole drag, so the conversion does
    // not change as the block passes over clips of other speeds.
    const double delta = l.speedAt(zoomDrag_->original.start) * l.total() * (point.x() - pressPoint_.x()) / width;
    std::vector<ZoomSegment> segments = model_->zoomSegments();
    if (ZoomLaneEdits::applyDrag(segments, *zoomDrag_, delta, state_->duration()))
        model_->setZoomSegments(segments);
}

void TimelineController::annChange(QPointF point, double width)
{
    if (!annDrag_)
        return;
    const TimelineLayout l = layout();
    // Same conversion as for zoom segments: at speed 2 and a total of 20 s, 40 of 800 points are 2
    // s of source.
    const double delta = l.speedAt(annDrag_->original.start) * l.total() * (point.x() - pressPoint_.x()) / width;
    std::vector<Annotation> annotations = model_->annotations();
    if (LaneItemEdits::applyAnnDrag(annotations, *annDrag_, delta, state_->duration()))
        model_->setAnnotations(annotations);
}

void TimelineController::maskChange(QPointF point, double width)
{
    if (!maskDrag_)
        return;
    const TimelineLayout l = layout();
    // Uses the start stored at the press, as the mask itself may have had none.
    const double delta = l.speedAt(maskDrag_->originalStart) * l.total() * (point.x() - pressPoint_.x()) / width;
    std::vector<MaskRegion> masks = model_->masks();
    if (LaneItemEdits::applyMaskDrag(masks, *maskDrag_, delta, state_->duration()))
        model_->setMasks(masks);
}

void TimelineController::release(QPointF point, double width)
{
    width = std::max(1.0, width);
    const bool click = std::abs(point.x() - pressPoint_.x()) < clickSlop;
    // The gesture is cleared before its ending is handled, so slots reached by the signals below
    // find none in progress.
    const Gesture ended = active_;
    active_ = Gesture::None;
    switch (ended) {
    case Gesture::Clip:
        // Only edge drags showed preview frames of their own, so only they end the preview.
        if (clipDrag_ && clipDrag_->isEdge())
            preview(std::nullopt);
        clipDrag_.reset();
        break;
    case Gesture::Dwell:
        dwellDragOriginal_.reset();
        // The pointer is still on the pause, so the closed hand opens again without waiting for
        // the next hover.
        cursor_ = Qt::OpenHandCursor;
        break;
    case Gesture::Zoom:
        if (zoomDrag_ && zoomDrag_->isDuplicate) {
            std::vector<ZoomSegment> segments = model_->zoomSegments();
            std::optional<QUuid> selected = state_->selectedSegmentID();
            // Settles the copy among the other segments. The selection goes in by reference and is
            // stored afterwards, because this step may change it.
            ZoomLaneEdits::resolveDroppedCopy(segments, zoomDrag_->id, state_->duration(), selected);
            if (segments != model_->zoomSegments())
                model_->setZoomSegments(segments);
            state_->setSelectedSegmentID(selected);
        } else if (click) {
            // A zoom press does not seek by itself; only a release close to the press point does.
            seekOnClips(layout().displayHit(point.x(), width).time);
        }
        zoomDrag_.reset();
        break;
    case Gesture::Annotation:
        if (click)
            seekOnClips(layout().displayHit(point.x(), width).time);
        annDrag_.reset();
        break;
    case Gesture::Mask:
        if (click)
            seekOnClips(layout().displayHit(point.x(), width).time);
        maskDrag_.reset();
        break;
    default:
        break;
    }
    Q_EMIT viewChanged();
}

void TimelineController::doubleClick(TimelineRow row, QPointF point, double width, Qt::KeyboardModifiers modifiers)
{
    width = std::max(1.0, width);
    if (row == TimelineRow::ZoomLane) {
        // Only an empty spot between the holds adds a segment; a double click on a block falls
        // through to an ordinary press.
        if (!blockAt(row, point, width) && onLaneBackground(point.x(), width)) {
            addSegment(layout().displayHit(point.x(), width).time);
            // The button is still down, so a gesture that ignores moves is set until the release.
            pressPoint_ = point;
            active_ = Gesture::ZoomBackground;
            Q_EMIT viewChanged();
            return;
        }
    }
    // Elsewhere the second press of a double click is an ordinary press,
    // with the keys held for it (Shift selects, Alt+Shift duplicates).
    press(row, point, width, modifiers);
}

void TimelineController::setHoverX(std::optional<double> x)
{
    // Unchanged positions cause no repaint.
    if (hoverX_ == x)
        return;
    hoverX_ = x;
    Q_EMIT viewChanged();
}

void TimelineController::hover(TimelineRow row, QPointF point, double width)
{
    width = std::max(1.0, width);
    setHoverX(point.x());
    preview(layout().displayHit(point.x(), width).time);
    // Fills in the hovered ids, so it has to run before they are read below.
    hoverBlocks(row, point, width);
    // hoverBlocks sets at most one of these. A hovered pause is left out and so has no fade.
    const std::optional<QUuid> hovered = hoveredClipID_   ? hoveredClipID_
                                         : hoveredZoomID_ ? hoveredZoomID_
                                         : hoveredAnnID_  ? hoveredAnnID_
                                                          : hoveredMaskID_;
    fadeHoverTo(hovered);
    Q_EMIT viewChanged();
}

void TimelineController::hoverBlocks(TimelineRow row, QPointF point, double width)
{
    // Everything is reset first, so leaving a block clears its id and its cursor even when nothing
    // new is hit.
    hoveredClipID_.reset();
    hoveredZoomID_.reset();
    hoveredAnnID_.reset();
    hoveredMaskID_.reset();
    hoveredDwellID_.reset();
    cursor_ = Qt::ArrowCursor;
    const std::optional<BlockHit> hit = blockAt(row, point, width);
    if (!hit)
        return;
    switch (hit->kind) {
    case BlockKind::Dwell:
        // A dwell moves as a whole: it has no edges to pull.
        hoveredDwellID_ = hit->id;
        cursor_ = Qt::OpenHandCursor;
        return;
    case BlockKind::Clip:
        hoveredClipID_ = hit->id;
        break;
    case BlockKind::Zoom:
        hoveredZoomID_ = hit->id;
        break;
    case BlockKind::Annotation:
        hoveredAnnID_ = hit->id;
        break;
    case BlockKind::Mask:
        hoveredMaskID_ = hit->id;
        break;
    case BlockKind::None:
        return;
    }
    // Uses the same edge width as the press, so the resize cursor shows where a press would pull
    // an edge.
    if (TimelineBlocks::onEdge(point.x() - hit->block.left(), hit->block.width()))
        cursor_ = Qt::SizeHorCursor;
}

void TimelineController::leave()
{
    setHoverX(std::nullopt);
    // The empty time ends the preview frame the hover asked for.
    preview(std::nullopt);
    hoveredClipID_.reset();
    hoveredZoomID_.reset();
    hoveredAnnID_.reset();
    hoveredMaskID_.reset();
    hoveredDwellID_.reset();
    fadeHoverTo(std::nullopt);
    cursor_ = Qt::ArrowCursor;
    Q_EMIT viewChanged();
}

// ---- Context menus

TimelineController::MenuTarget TimelineController::menuTarget(TimelineRow row, QPointF point, double width) const
{
    // Uses the same hit test as presses and hovering, so the menu belongs to the block a click
    // would reach.
    if (const std::optional<BlockHit> hit = blockAt(row, point, width))
        return {hit->kind, hit->id};
    return {};
}

std::optional<TimelineController::BlockHit> TimelineController::blockAt(TimelineRow row, QPointF point,
                                                                        double width) const
{
    const TimelineLayout l = layout();
    // Each walk runs from the block drawn last, so the block on top wins.
    switch (row) {
    case TimelineRow::Track: {
        // Cutting and placing dwells take every press on the track.
        if (state_->cutMode() || state_->dwellMode())
            return std::nullopt;
        // Pauses are tested before the clips, so a pause lying on a clip takes the pointer.
        const std::vector<Dwell>& dwells = l.activeDwells();
        for (auto it = dwells.rbegin(); it != dwells.rend(); ++it) {
            const QRectF block = TimelineBlocks::dwell(l, *it, width);
            if (block.contains(point))
                return BlockHit{BlockKind::Dwell, it->id, block};
        }
        const std::vector<ClipSpan> spans = l.clipSpans(width);
        for (const ClipSpan& span : spans) {
            const QRectF block = TimelineBlocks::clip(span, spans.size(), width);
            if (block.contains(point))
                return BlockHit{BlockKind::Clip, span.clip.id, block};
        }
        return std::nullopt;
    }
    case TimelineRow::ZoomLane: {
        const std::vector<ClipSpan> spans = l.clipSpans(width);
        const std::vector<ZoomSegment>& segments = model_->zoomSegments();
        for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
            // A segment may have several parts. The hit carries the rectangle of the part under
            // the pointer, so edge zones are measured on that part.
            for (const QRectF& block : TimelineBlocks::zoom(l, *it, spans, width))
                if (block.contains(point))
                    return BlockHit{BlockKind::Zoom, it->id, block};
        }
        return std::nullopt;
    }
    case TimelineRow::AnnotationLane: {
        // Reversing the drawing order tests the selected annotation first, then later starts
        // before earlier ones.
        const auto ordered = LaneItemEdits::annotationsZOrdered(model_->annotations(), state_->selectedAnnotationID());
        for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
            const QRectF block = TimelineBlocks::annotation(l, *it, width);
            if (block.contains(point))
                return BlockHit{BlockKind::Annotation, it->id, block};
        }
        return std::nullopt;
    }
    case TimelineRow::MaskLane: {
        // Ordered like the annotations, with the selected mask on top.
        const auto ordered = LaneItemEdits::masksZOrdered(model_->masks(), state_->selectedMaskID());
        for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
            const QRectF block = TimelineBlocks::mask(l, *it, width);
            if (block.contains(point))
                return BlockHit{BlockKind::Mask, it->id, block};
        }
        return std::nullopt;
    }
    // The ruler has no blocks; press handles its label and background itself.
    case TimelineRow::Ruler:
    case TimelineRow::None:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace ostrel

#include "moc_TimelineController.cpp"
