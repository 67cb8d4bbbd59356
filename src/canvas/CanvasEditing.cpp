/*
 * Turns drags, clicks, hovering and arrow keys on the canvas into edits of the editor's masks,
 * annotations and camera position. View points go through the mapper for the current view size
 * into video coordinates, where 0 to 1 spans the picture. A gesture is a run of canvasChange()
 * calls closed by canvasEnd(); what the press took hold of is kept in state_ between them, so the
 * end call must come before the next gesture. Mask frames have their own move and resize pairs
 * that work the same way. List edits change a copy and hand the whole list back to the editor.
 */
#include "canvas/CanvasEditing.h"

#include "canvas/PlaybackTransport.h"
#include "editor/EditorModel.h"
#include "uikit/TextLook.h"

#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel {
namespace {

double clamp01(double v)
{
    // With the constant as first argument, a NaN fails the comparison in max and comes out as 0.
    return std::min(1.0, std::max(0.0, v));
}

template <class List>
auto findByID(List& list, const QUuid& id)
{
    return std::find_if(list.begin(), list.end(), [&](const auto& item) { return item.id == id; });
}

double sizeScaleOf(const Annotation& annotation)
{
    return annotation.sizeFactor();
}

} // namespace

CanvasEditing::CanvasEditing(EditorModel& editor, CanvasState& state, PlaybackTransport& transport,
                             TaskClock& clock, MapperFactory mapper)
    : editor_(editor)
    , state_(state)
    , transport_(transport)
    , clock_(clock)
    , mapper_(std::move(mapper))
{
}

CanvasEditing::~CanvasEditing()
{
    // The glide's callback captures this, so it must not run once the object is gone.
    cancelTask(glideTask_);
}

template <class Edit>
void CanvasEditing::editMask(const QUuid& id, Edit edit)
{
    // The edit works on a copy, and the editor gets the result in one setMasks() call. An id that
    // is no longer in the list changes nothing and sets nothing.
    std::vector<MaskRegion> masks = editor_.masks();
    const auto it = findByID(masks, id);
    if (it == masks.end())
        return;
    edit(*it);
    editor_.setMasks(masks);
}

template <class Edit>
void CanvasEditing::editAnnotation(const QUuid& id, Edit edit)
{
    std::vector<Annotation> annotations = editor_.annotations();
    const auto it = findByID(annotations, id);
    if (it == annotations.end())
        return;
    edit(*it);
    editor_.setAnnotations(annotations);
}

// ---- Queries

QSizeF CanvasEditing::chipSize(const QString& text, AnnotationAlign alignment, double sizeScale,
                               double baseLineHeight)
{
    // Text is measured at one reference size and the result, padding included, is scaled by k, so
    // the chip keeps its proportions at any view size. Callers here pass 5% of the view height: a
    // view 1180 high gives 59, and k is then just sizeScale.
    const QFontMetricsF metrics(sizedFont(QFont(), 30, QFont::Medium));
    int flags = Qt::AlignTop;
    switch (alignment) {
    case AnnotationAlign::Left: flags |= Qt::AlignLeft; break;
    case AnnotationAlign::Right: flags |= Qt::AlignRight; break;
    case AnnotationAlign::Center: flags |= Qt::AlignHCenter; break;
    }
    // Empty text is measured as a space, so a chip whose text has been deleted during editing
    // keeps the height of a line.
    const QString measured = text.isEmpty() ? QStringLiteral(" ") : text;
    const double big = 1e7;
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, big, big), flags, measured);
    const double k = sizeScale * baseLineHeight / 59;
    return {k * (std::ceil(bounds.width()) + 44), k * (std::ceil(bounds.height()) + 24)};
}

std::optional<QPointF> CanvasEditing::annotationCenter(const QUuid& id, QSizeF viewSize) const
{
    const std::vector<Annotation>& annotations = editor_.annotations();
    const auto it = findByID(annotations, id);
    if (it == annotations.end())
        return std::nullopt;
    const auto mapper = map(viewSize);
    // A pinned annotation sits at the cursor while the mapper reports a visible one, and falls
    // back to its own x and y otherwise.
    QPointF anchor(it->x, it->y);
    if (it->pinToCursor.value_or(false))
        if (const auto cursor = mapper->visibleCursorUV())
            anchor = *cursor;
    std::optional<QPointF> p = mapper->anchorPoint(anchor.x(), anchor.y());
    if (!p)
        return std::nullopt;
    const QSizeF gap = mapper->pinnedGap(*it);
    *p += QPointF(gap.width(), gap.height());
    // The rubber band offset is a fraction of the view, as canvasChange() passes it to
    // dragRubberBand(), and becomes view units here.
    if (const auto band = mapper->rubberBandOffset(it->id))
        *p += QPointF(band->width() * viewSize.width(), band->height() * viewSize.height());
    const QSizeF size = chipSize(QString::fromStdString(it->text), it->resolvedAlignment(), sizeScaleOf(*it),
                                 viewSize.height() * 0.05);
    // The point found so far is where the chip is anchored, not its centre. For a chip 200 wide at
    // x 300, a Left anchor gives centre 400, a Right anchor 200, and any other leaves 300.
    const auto [h, v] = mapper->placementAnchors(*it);
    double x = p->x();
    double y = p->y();
    if (h == AnnotationAnchorH::Left)
        x += size.width() / 2;
    else if (h == AnnotationAnchorH::Right)
        x -= size.width() / 2;
    if (v == AnnotationAnchorV::Top)
        y += size.height() / 2;
    else if (v == AnnotationAnchorV::Bottom)
        y -= size.height() / 2;
    return QPointF(x, y);
}

std::optional<CanvasEditing::MaskFrame> CanvasEditing::maskFrame(const QUuid& id, QSizeF viewSize) const
{
    const std::vector<MaskRegion>& masks = editor_.masks();
    const auto it = findByID(masks, id);
    // hitMask() uses the same threshold, so a mask too faint to be hit has no frame either.
    if (it == masks.end() || !(it->activeAlpha(transport_.current()) > 0.001))
        return std::nullopt;
    const auto mapper = map(viewSize);
    const auto p1 = mapper->anchorPoint(it->x - it->w / 2, it->y - it->h / 2);
    const auto p2 = mapper->anchorPoint(it->x + it->w / 2, it->y + it->h / 2);
    if (!p1 || !p2)
        return std::nullopt;
    // The corners are sorted, so the rectangle has a positive size whichever way round the mapping
    // puts them.
    const QRectF rect(QPointF(std::min(p1->x(), p2->x()), std::min(p1->y(), p2->y())),
                      QSizeF(std::abs(p2->x() - p1->x()), std::abs(p2->y() - p1->y())));
    // The corner radius is stored in video pixels and scaled by shown width over video width. A
    // mask of w 0.5 in a 1920-wide video covers 960 pixels; shown 480 wide, its radius of 24
    // becomes 12. The floor of 1 keeps an empty video size from dividing by zero.
    const double radius = rect.width() / std::max(1.0, it->w * videoSize_.width()) * it->cornerRadiusPx;
    return MaskFrame{rect, radius};
}

bool CanvasEditing::isOverCameraBubble(QPointF point, QSizeF viewSize) const
{
    if (!editor_.cameraOn() || editor_.cameraPath.isEmpty())
        return false;
    return map(viewSize)->cameraRect().contains(point);
}

std::optional<QUuid> CanvasEditing::hitAnnotation(QPointF point, QSizeF viewSize) const
{
    const std::vector<Annotation>& annotations = editor_.annotations();
    const double t = transport_.current();
    // Searching from the back lets the last in the list win where chips overlap. New annotations
    // and copies are appended, so they are hit first.
    for (auto it = annotations.rbegin(); it != annotations.rend(); ++it) {
        if (!(it->start <= t && t <= it->end))
            continue;
        const auto c = annotationCenter(it->id, viewSize);
        if (!c)
            continue;
        const QSizeF size = chipSize(QString::fromStdString(it->text), it->resolvedAlignment(), sizeScaleOf(*it),
                                     viewSize.height() * 0.05);
        // The chip is hit up to 4 view units beyond its edges: one 100 wide answers within 54 of
        // its centre.
        if (std::abs(point.x() - c->x()) <= size.width() / 2 + 4 &&
            std::abs(point.y() - c->y()) <= size.height() / 2 + 4)
            return it->id;
    }
    return std::nullopt;
}

std::optional<QUuid> CanvasEditing::hitMask(QPointF point, QSizeF viewSize) const
{
    const QPointF uv = map(viewSize)->videoUV(point);
    const std::vector<MaskRegion>& masks = editor_.masks();
    const double t = transport_.current();
    for (auto it = masks.rbegin(); it != masks.rend(); ++it) {
        if (!(it->activeAlpha(t) > 0.001))
            continue;
        // The test is done in video coordinates, so the extra margin of 0.005 is a share of the
        // picture, 9.6 pixels in a 1920-wide video, and not a fixed distance on screen as for
        // annotations.
        if (std::abs(uv.x() - it->x) <= it->w / 2 + 0.005 && std::abs(uv.y() - it->y) <= it->h / 2 + 0.005)
            return it->id;
    }
    return std::nullopt;
}

QRectF CanvasEditing::moveArea(const QRectF& r)
{
    // The inset of 10 is one more than the 9 a handle square reaches from its point, which keeps
    // moving apart from resizing. A width of 100 leaves 80, and one of 20 still leaves 4.
    return {r.left() + 10, r.top() + 10, std::max(4.0, r.width() - 20), std::max(4.0, r.height() - 20)};
}

QRectF CanvasEditing::handleSquare(MaskHandle handle, const QRectF& r)
{
    const QPointF p = maskHandlePoint(handle, r);
    return {p.x() - 9, p.y() - 9, 18, 18};
}

void CanvasEditing::hover(std::optional<QPointF> point, QSizeF viewSize)
{
    // No point means nothing is hovered. hoveredMaskHandle and hoveredMaskInterior, which
    // viewerCursor() also reads, are not touched here.
    if (!point) {
        state_.hoveredCameraBubble = false;
        state_.hoveredAnnotationID.reset();
        state_.hoveredPreviewMaskID.reset();
        state_.touch();
        return;
    }
    state_.hoveredCameraBubble = isOverCameraBubble(*point, viewSize);
    state_.hoveredAnnotationID = hitAnnotation(*point, viewSize);
    // An annotation hides the mask region under it.
    state_.hoveredPreviewMaskID = state_.hoveredAnnotationID ? std::nullopt : hitMask(*point, viewSize);
    state_.touch();
}

Qt::CursorShape CanvasEditing::viewerCursor() const
{
    // The first match wins, so a mask's handles and interior keep their own cursors even while a
    // placing mode would show the cross.
    if (state_.hoveredMaskHandle)
        return maskHandleCursor(*state_.hoveredMaskHandle);
    if (state_.hoveredMaskInterior)
        return Qt::OpenHandCursor;
    if (state_.annotateMode || state_.maskDrawMode)
        return Qt::CrossCursor;
    if (state_.hoveredCameraBubble || state_.hoveredAnnotationID || state_.hoveredPreviewMaskID)
        return Qt::OpenHandCursor;
    return Qt::ArrowCursor;
}

// ---- The canvas gesture

bool CanvasEditing::engage(const Drag& drag)
{
    // Once the drag has passed the distance it stays engaged, so moving back near the start still
    // moves the item. The distance is the sum of both axes: 3 across and 2 down count as 5. The
    // flag is cleared when an item is grabbed and again in canvasEnd().
    if (state_.annMoveEngaged)
        return true;
    const QSizeF d = drag.translation();
    if (std::abs(d.width()) + std::abs(d.height()) > engageDistance)
        state_.annMoveEngaged = true;
    return state_.annMoveEngaged;
}

void CanvasEditing::canvasChange(const Drag& drag, QSizeF viewSize)
{
    // The annotation is placed on release by canvasEnd(), so the drag itself has nothing to do.
    if (state_.annotateMode)
        return;
    // The camera bubble is tried before masks and annotations, and only while none of them is
    // held, so an item dragged across the bubble does not switch to it.
    if (!state_.cameraGrab && !state_.draggedMaskID && !state_.draggedAnnotationID && !state_.maskDrawMode &&
        editor_.cameraOn() && !editor_.cameraPath.isEmpty()) {
        const QRectF r = map(viewSize)->cameraRect();
        if (r.contains(drag.start)) {
            // A glide still running from the last release would keep overwriting cameraDragCenter
            // under the pointer.
            cancelTask(glideTask_);
            // The offset from the bubble's centre keeps it from jumping to the pointer. In a view
            // 1000 wide, pressing at 820 on a bubble centred at 800 stores 0.02; dragging to 600
            // then puts the centre at 0.58.
            state_.cameraGrab = QSizeF((drag.start.x() - r.center().x()) / viewSize.width(),
                                       (drag.start.y() - r.center().y()) / viewSize.height());
        }
    }
    if (state_.cameraGrab) {
        const QSizeF grab = *state_.cameraGrab;
        editor_.cameraDragCenter =
            QPointF(std::clamp(drag.location.x() / viewSize.width() - grab.width(), 0.02, 0.98),
                    std::clamp(drag.location.y() / viewSize.height() - grab.height(), 0.02, 0.98));
        emit editor_.changed();
        state_.touch();
        return;
    }
    if (state_.maskDrawMode) {
        QPointF d = drag.location - drag.start;
        // Shift makes the draft square, with the longer side deciding and each axis keeping its
        // direction: 40 by -25 becomes 40 by -40.
        if (drag.shift) {
            const double side = std::max(std::abs(d.x()), std::abs(d.y()));
            d = QPointF(d.x() < 0 ? -side : side, d.y() < 0 ? -side : side);
        }
        // The draft is stored with a positive size whichever way it was drawn, because canvasEnd()
        // compares its width and height with a minimum.
        state_.maskDraft = QRectF(QPointF(std::min(drag.start.x(), drag.start.x() + d.x()),
                                          std::min(drag.start.y(), drag.start.y() + d.y())),
                                  QSizeF(std::abs(d.x()), std::abs(d.y())));
        state_.touch();
        return;
    }
    // A mask is taken only where no annotation lies at the press, the same precedence as in
    // hover().
    if (!state_.draggedAnnotationID && !state_.draggedMaskID && !hitAnnotation(drag.start, viewSize)) {
        if (const auto m = hitMask(drag.start, viewSize)) {
            state_.draggedMaskID = *m;
            state_.annMoveEngaged = false;
            state_.selection = state_.selection.pressedMask(*m);
            const auto it = findByID(editor_.masks(), *m);
            if (it != editor_.masks().end()) {
                const QPointF uv = map(viewSize)->videoUV(drag.start);
                state_.maskGrabOffset = QSizeF(uv.x() - it->x, uv.y() - it->y);
            }
            state_.touch();
        }
    }
    // The mask is looked up again at each step, since it may have left the list during the drag.
    if (state_.draggedMaskID && findByID(editor_.masks(), *state_.draggedMaskID) != editor_.masks().end()) {
        // Below the engage distance the press has only selected the mask, so a slightly shaky
        // click does not shift it.
        if (!engage(drag))
            return;
        const QPointF p = map(viewSize)->videoUV(drag.location);
        const QSizeF grab = state_.maskGrabOffset;
        editMask(*state_.draggedMaskID, [&](MaskRegion& m) {
            m.x = clamp01(p.x() - grab.width());
            m.y = clamp01(p.y() - grab.height());
        });
        return;
    }
    if (!state_.draggedAnnotationID) {
        const auto h = hitAnnotation(drag.start, viewSize);
        state_.annMoveEngaged = false;
        // Shift and Option together drag a copy and leave the original in place. The copy needs
        // its own id because every lookup here goes by id; with a shared one the edits would land
        // on the original, which comes first in the list.
        if (h && drag.shift && drag.option) {
            std::vector<Annotation> annotations = editor_.annotations();
            const auto it = findByID(annotations, *h);
            if (it != annotations.end()) {
                Annotation copy = *it;
                copy.id = QUuid::createUuid();
                annotations.push_back(copy);
                editor_.setAnnotations(annotations);
                state_.draggedAnnotationID = copy.id;
                state_.selection = state_.selection.pressedAnnotationOnCanvas(copy.id);
            }
        } else {
            state_.draggedAnnotationID = h;
            if (h) {
                state_.selection = state_.selection.pressedAnnotationOnCanvas(*h);
            }
        }
        state_.touch();
    }
    if (!state_.draggedAnnotationID)
        return;
    // This lookup has to follow the block above, which may have replaced the list and added the
    // annotation being dragged.
    const auto it = findByID(editor_.annotations(), *state_.draggedAnnotationID);
    if (it == editor_.annotations().end() || !engage(drag))
        return;
    // A pinned annotation takes its place from the cursor, so dragging only stretches an offset
    // from it. Its stored x and y stay as they are, and canvasEnd() releases the band.
    if (it->pinToCursor.value_or(false)) {
        const QSizeF d = drag.translation();
        editor_.dragRubberBand(it->id, QSizeF(d.width() / viewSize.width(), d.height() / viewSize.height()));
        return;
    }
    const QPointF p = map(viewSize)->videoUV(drag.location);
    editAnnotation(it->id, [&](Annotation& a) {
        a.x = clamp01(p.x());
        a.y = clamp01(p.y());
    });
}

void CanvasEditing::canvasEnd(const Drag& drag, int clickCount, QSizeF viewSize)
{
    const QSizeF d = drag.translation();
    const double moved = std::abs(d.width()) + std::abs(d.height());
    // The branches follow the order in which canvasChange() claims a gesture. The resets after
    // them run for every outcome, so no grab survives into the next gesture.
    if (state_.cameraGrab) {
        state_.settingsGroup = PanelGroup::Webcam;
        snapCameraToNearestAnchor(viewSize);
    } else if (state_.maskDrawMode) {
        // A draft must exceed 8 view units both ways to count as drawn. One of 200 by 6 is treated
        // as a click and gives a mask of the default size at the release point.
        if (state_.maskDraft && state_.maskDraft->width() > 8 && state_.maskDraft->height() > 8)
            placeMask(*state_.maskDraft, viewSize);
        else
            placeDefaultMask(drag.location, viewSize);
        state_.maskDraft.reset();
        state_.maskDrawMode = false;
    } else if (state_.annotateMode) {
        placeAnnotation(drag.location, viewSize);
        state_.annotateMode = false;
    } else if (state_.draggedMaskID) {
        // The press selected the region.
    } else if (moved < clickDistance) {
        const auto h = hitAnnotation(drag.location, viewSize);
        // A double click opens the annotation for typing. Its id also goes into hiddenAnnotationID
        // for as long as the edit lasts, and commitAnnotationEdit() clears both.
        if (clickCount == 2 && h) {
            // togglePlay() would start a paused transport, so it is called only while playing.
            if (transport_.isPlaying())
                transport_.togglePlay();
            state_.selection.annotationID = *h;
            state_.editingAnnotationID = *h;
            editor_.hiddenAnnotationID = *h;
            state_.annEditFocused = true;
        } else if (!h && !hitMask(drag.location, viewSize)) {
            state_.clearSelection();
            state_.settingsGroup = PanelGroup::Frame;
        }
    }
    state_.draggedAnnotationID.reset();
    state_.draggedMaskID.reset();
    state_.annMoveEngaged = false;
    state_.cameraGrab.reset();
    editor_.releaseRubberBand();
    state_.touch();
}

void CanvasEditing::commitAnnotationEdit()
{
    if (state_.editingAnnotationID) {
        editAnnotation(*state_.editingAnnotationID, [](Annotation& a) {
            const QString text = QString::fromStdString(a.text);
            // Only spaces and tabs count as blank. Empty text does too, since all_of is true for
            // an empty range, so an annotation never stays without visible text after a commit
            // that finds it blank.
            const bool blank = std::all_of(text.begin(), text.end(),
                                           [](QChar c) { return c == u' ' || c == u'\t'; });
            if (blank)
                a.text = "Text";
        });
    }
    state_.editingAnnotationID.reset();
    editor_.hiddenAnnotationID.reset();
    state_.annEditFocused = false;
    state_.touch();
}

void CanvasEditing::setEditedText(const QString& text)
{
    if (!state_.editingAnnotationID)
        return;
    // The limit is 40 UTF-16 units, applied before the conversion to UTF-8, so the stored string
    // can hold more bytes: 40 times "é" takes 80.
    const std::string cut = text.left(40).toStdString();
    editAnnotation(*state_.editingAnnotationID, [&](Annotation& a) { a.text = cut; });
}

void CanvasEditing::placeAnnotation(QPointF point, QSizeF viewSize)
{
    const QPointF p = map(viewSize)->videoUV(point);
    // A point up to 5% outside the picture is accepted and then clamped to its edge: 1.03 becomes
    // 1, while 1.2 places nothing. Stated as a negated test, it also turns away a NaN.
    if (!(p.x() > -0.05 && p.x() < 1.05 && p.y() > -0.05 && p.y() < 1.05))
        return;
    const auto [start, end] = centeredSpan(3.0);
    Annotation annotation;
    annotation.start = start;
    annotation.end = end;
    annotation.text = "Text";
    annotation.x = clamp01(p.x());
    annotation.y = clamp01(p.y());
    std::vector<Annotation> annotations = editor_.annotations();
    annotations.push_back(annotation);
    editor_.setAnnotations(annotations);
    // No id is assigned above, so the selection relies on the one the Annotation was created with.
    state_.selection = state_.selection.pressedAnnotationOnCanvas(annotation.id);
    state_.touch();
}

void CanvasEditing::snapCameraToNearestAnchor(QSizeF viewSize)
{
    // Without a drag centre there is nowhere to glide from, so the anchor stays as it was.
    if (!editor_.cameraDragCenter)
        return;
    // Both ends of the glide are kept as fractions of the view. Despite its name, pointer is the
    // dragged centre of the bubble, with the grab offset already taken off.
    const QPointF s = *editor_.cameraDragCenter;
    const auto mapper = map(viewSize);
    const QRectF r = mapper->cameraRect();
    const QPointF pointer(s.x() * viewSize.width(), s.y() * viewSize.height());
    CameraAnchor best = CameraAnchor::TopLeft;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const CameraAnchor anchor : {CameraAnchor::TopLeft, CameraAnchor::Top, CameraAnchor::TopRight,
                                      CameraAnchor::Left, CameraAnchor::Right, CameraAnchor::BottomLeft,
                                      CameraAnchor::Bottom, CameraAnchor::BottomRight}) {
        // Passing half the bubble's present size gives the centre it would have at that anchor, so
        // centres are compared with centres. On a tie the earlier anchor in the list wins.
        const QPointF c = mapper->cameraAnchorCenter(anchor, r.width() / 2, r.height() / 2);
        const double distance = std::hypot(c.x() - pointer.x(), c.y() - pointer.y());
        if (distance < bestDistance) {
            bestDistance = distance;
            best = anchor;
        }
    }
    const QPointF c = mapper->cameraAnchorCenter(best, r.width() / 2, r.height() / 2);
    const QPointF target(c.x() / viewSize.width(), c.y() / viewSize.height());
    cancelTask(glideTask_);
    const double t0 = clock_.now();
    glideTask_ = clock_.repeat(PlaybackTransport::stepIntervalMs, [this, t0, s, target, best] {
        // Progress comes from the clock and not from a count of steps, so late ticks do not
        // lengthen the glide. The curve starts fast and slows down: at half time e is 1 - 0.125,
        // or 0.875 of the way. The cap at 1 makes the last step land exactly on the target.
        const double p = std::min(1.0, (clock_.now() - t0) / glideSeconds);
        const double e = 1 - std::pow(1 - p, 3);
        editor_.cameraDragCenter = s + e * (target - s);
        emit editor_.changed();
        if (p < 1)
            return true;
        // The anchor is stored before the drag centre is dropped; the other way round, the bubble
        // could be drawn at its old anchor in between.
        editor_.setCameraAnchor(best);
        editor_.cameraDragCenter.reset();
        emit editor_.changed();
        return false;
    });
}

// ---- Masks

void CanvasEditing::maskMoveChange(const QUuid& id, const Drag& drag, QSizeF viewSize)
{
    const auto it = findByID(editor_.masks(), id);
    if (it == editor_.masks().end())
        return;
    state_.selection.maskID = id;
    const auto mapper = map(viewSize);
    // An unset draggedMaskID marks the first step, the only one that records the grab offset.
    // maskMoveEnd() clears it, or the next drag would reuse the old offset. No engage distance
    // applies here, so the mask follows from the first step.
    if (!state_.draggedMaskID) {
        state_.draggedMaskID = id;
        const QPointF uv = mapper->videoUV(drag.start);
        state_.maskGrabOffset = QSizeF(uv.x() - it->x, uv.y() - it->y);
    }
    const QPointF p = mapper->videoUV(drag.location);
    const QSizeF grab = state_.maskGrabOffset;
    editMask(id, [&](MaskRegion& m) {
        m.x = clamp01(p.x() - grab.width());
        m.y = clamp01(p.y() - grab.height());
    });
    state_.touch();
}

void CanvasEditing::maskMoveEnd()
{
    state_.draggedMaskID.reset();
    state_.touch();
}

void CanvasEditing::maskResizeChange(MaskHandle handle, const QUuid& id, QPointF location, QSizeF viewSize)
{
    // The mask as it was at the first step is kept until maskResizeEnd(). Each step starts from it
    // and not from the last result, so dragging back restores the old size.
    if (!state_.maskResizeOriginal) {
        const auto it = findByID(editor_.masks(), id);
        if (it != editor_.masks().end())
            state_.maskResizeOriginal = *it;
        state_.selection.maskID = id;
    }
    if (!state_.maskResizeOriginal)
        return;
    const MaskRegion original = *state_.maskResizeOriginal;
    if (findByID(editor_.masks(), original.id) == editor_.masks().end())
        return;
    const QPointF p = map(viewSize)->videoUV(location);
    const double px = clamp01(p.x());
    const double py = clamp01(p.y());
    double left = original.x - original.w / 2;
    double right = original.x + original.w / 2;
    double top = original.y - original.h / 2;
    double bottom = original.y + original.h / 2;
    // A corner handle owns two edges and a side handle one. Edges not owned keep their original
    // place.
    const bool ownsLeft = handle == MaskHandle::TopLeft || handle == MaskHandle::Left || handle == MaskHandle::BottomLeft;
    const bool ownsRight =
        handle == MaskHandle::TopRight || handle == MaskHandle::Right || handle == MaskHandle::BottomRight;
    const bool ownsTop = handle == MaskHandle::TopLeft || handle == MaskHandle::Top || handle == MaskHandle::TopRight;
    const bool ownsBottom =
        handle == MaskHandle::BottomLeft || handle == MaskHandle::Bottom || handle == MaskHandle::BottomRight;
    // An owned edge stops 0.02 short of the opposite one instead of crossing it: with the right
    // edge at 0.6, a pointer at 0.9 leaves the left edge at 0.58.
    if (ownsLeft)
        left = std::min(px, right - 0.02);
    if (ownsRight)
        right = std::max(px, left + 0.02);
    if (ownsTop)
        top = std::min(py, bottom - 0.02);
    if (ownsBottom)
        bottom = std::max(py, top + 0.02);
    // Masks are stored by centre and size, so moving one edge changes both: edges at 0.2 and 0.6
    // give x 0.4 and w 0.4.
    editMask(original.id, [&](MaskRegion& m) {
        m.x = (left + right) / 2;
        m.y = (top + bottom) / 2;
        m.w = right - left;
        m.h = bottom - top;
    });
    state_.touch();
}

void CanvasEditing::maskResizeEnd()
{
    state_.maskResizeOriginal.reset();
    state_.touch();
}

bool CanvasEditing::nudgeMask(Qt::Key key, bool shift)
{
    // False tells the caller that the key was not used, either for want of a selected mask or
    // because it is no arrow key. A mask already at the limit still returns true.
    if (!state_.selection.maskID || findByID(editor_.masks(), *state_.selection.maskID) == editor_.masks().end())
        return false;
    const double step = shift ? 10 : 1;
    // A nudge is one video pixel, or ten with Shift, whatever the zoom: in a 1920-wide video dx is
    // 1/1920. The limits hold the centre within the picture, not the mask's edges.
    const double dx = step / std::max(1.0, videoSize_.width());
    const double dy = step / std::max(1.0, videoSize_.height());
    switch (key) {
    case Qt::Key_Left: editMask(*state_.selection.maskID, [&](MaskRegion& m) { m.x = std::max(0.0, m.x - dx); }); break;
    case Qt::Key_Right: editMask(*state_.selection.maskID, [&](MaskRegion& m) { m.x = std::min(1.0, m.x + dx); }); break;
    case Qt::Key_Down: editMask(*state_.selection.maskID, [&](MaskRegion& m) { m.y = std::min(1.0, m.y + dy); }); break;
    case Qt::Key_Up: editMask(*state_.selection.maskID, [&](MaskRegion& m) { m.y = std::max(0.0, m.y - dy); }); break;
    default: return false;
    }
    return true;
}

void CanvasEditing::appendMask(MaskRegion region)
{
    // Callers supply only the position and size; the look and the time span are set here and
    // replace whatever the region held.
    const auto [start, end] = centeredSpan(2.0);
    region.mode = MaskMode::Highlight;
    region.cornerRadiusPx = 24;
    region.featherPx = 0;
    region.start = start;
    region.end = end;
    // A mask fades in after its start and out before its end. A span held
    // to the trim at the playhead (the playhead at the trim's start, as in
    // a tab just opened) would hide the new mask where it was drawn: that
    // side stays open instead, so the mask shows at once, in full.
    const double current = transport_.current();
    // With the trim and the playhead both at 0 the difference is 0, so the start is left open.
    if (current - start < MaskRegion::fadeSeconds)
        region.start.reset();
    if (end - current < MaskRegion::fadeSeconds)
        region.end.reset();
    std::vector<MaskRegion> masks = editor_.masks();
    masks.push_back(region);
    editor_.setMasks(masks);
    state_.selection = state_.selection.pressedMask(region.id);
    state_.touch();
}

void CanvasEditing::placeMask(const QRectF& rect, QSizeF viewSize)
{
    const auto mapper = map(viewSize);
    const QPointF a = mapper->videoUV(rect.topLeft());
    const QPointF b = mapper->videoUV(rect.bottomRight());
    // The parts of the drawing outside the picture are cut off. One drawn wholly beside it
    // collapses to zero width or height and is dropped by the check below.
    const double x0 = clamp01(std::min(a.x(), b.x()));
    const double x1 = clamp01(std::max(a.x(), b.x()));
    const double y0 = clamp01(std::min(a.y(), b.y()));
    const double y1 = clamp01(std::max(a.y(), b.y()));
    if (x1 - x0 <= 0.01 || y1 - y0 <= 0.01)
        return;
    MaskRegion region;
    region.x = (x0 + x1) / 2;
    region.y = (y0 + y1) / 2;
    region.w = x1 - x0;
    region.h = y1 - y0;
    appendMask(region);
}

void CanvasEditing::placeDefaultMask(QPointF point, QSizeF viewSize)
{
    const QPointF p = map(viewSize)->videoUV(point);
    if (!(p.x() > -0.05 && p.x() < 1.05 && p.y() > -0.05 && p.y() < 1.05))
        return;
    MaskRegion region;
    // The limits are half the default width and height, so the whole mask fits in the picture: a
    // click at 0.95 centres it at 0.85, covering 0.7 to 1.
    region.x = std::min(0.85, std::max(0.15, p.x()));
    region.y = std::min(0.9, std::max(0.1, p.y()));
    region.w = 0.3;
    region.h = 0.2;
    appendMask(region);
}

std::pair<double, double> CanvasEditing::centeredSpan(double length) const
{
    const double ts = editor_.trimStart();
    const double te = editor_.trimEnd();
    // The span is centred on the playhead, then shifted to fit the trim without losing length. For
    // a length of 3 in a trim of 0 to 10, the playhead at 1 gives 0 to 3 and at 9.5 gives 7 to 10.
    // In a trim shorter than 0.3, len exceeds the trim and the bounds below cut the span to it.
    const double len = std::min(length, std::max(0.3, te - ts));
    const double current = transport_.current();
    double s = current - len / 2;
    double e = current + len / 2;
    if (s < ts) {
        s = ts;
        e = std::min(te, ts + len);
    }
    if (e > te) {
        s = std::max(ts, te - len);
        e = te;
    }
    return {s, e};
}

} // namespace ostrel
