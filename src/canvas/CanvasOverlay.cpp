/*
 * Turns pointer events over the preview into editing calls and draws the aids that go with them. A
 * press picks one gesture from what lies under it, moves feed that gesture, and the release ends
 * it and works out the hover anew; moves without a gesture only update the hover. Painting reads
 * the shared state and asks for geometry at paint time, so a change made elsewhere shows once
 * refresh runs. Text is edited in a child line edit laid over its annotation, which reports
 * typing, Return, Escape and loss of focus.
 */
#include "canvas/CanvasOverlay.h"

#include "editor/EditorModel.h"
#include "uikit/TextLook.h"
#include "uikit/Theme.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ostrel {
namespace {

void strokeRounded(QPainter& painter, const QRectF& rect, double radius, QColor color, double width)
{
    painter.setPen(QPen(color, width));
    // The painter may still hold the white handle fill from an earlier step, which would cover the
    // picture inside the outline.
    painter.setBrush(Qt::NoBrush);
    // Drawing half the stroke width further in keeps the whole line inside the rectangle: a width
    // of 1.5 gives an inset of 0.75.
    const double inset = width / 2;
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
}

} // namespace

CanvasOverlay::CanvasOverlay(CanvasEditing& editing, CanvasState& state, EditorModel& editor, QWidget* parent)
    : QWidget(parent)
    , editing_(editing)
    , state_(state)
    , editor_(editor)
{
    setObjectName("canvasOverlay");
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, Qt sends moves only while a button is down, and the hover branch of
    // mouseMoveEvent would not run.
    setMouseTracking(true);
    field_ = new QLineEdit(this);
    field_->setObjectName("annotationField");
    field_->setAlignment(Qt::AlignCenter);
    field_->setFrame(false);
    field_->hide();
    field_->installEventFilter(this);
    // textEdited reports typing but not setText, so the shortening below and the refill in
    // placeField do not come back here.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        editing_.setEditedText(text);
        // The model keeps at most 40 characters; the field shows what it kept.
        if (text.size() > 40)
            field_->setText(text.left(40));
        placeField();
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] { editing_.commitAnnotationEdit(); });
}

bool CanvasOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_) {
        // Escape commits just as Return does, it does not discard the text; returning true keeps
        // the key from going further.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            editing_.commitAnnotationEdit();
            return true;
        }
        // Focus is also lost when placeField hides the field after the edited ID was cleared; the
        // check keeps that from committing again.
        if (event->type() == QEvent::FocusOut && state_.editingAnnotationID)
            editing_.commitAnnotationEdit();
    }
    return QWidget::eventFilter(watched, event);
}

void CanvasOverlay::refresh()
{
    placeField();
    setCursor(editing_.viewerCursor());
    // The layer covers the live picture, so a repaint redraws that whole
    // area of the window; refreshes come with every playhead move, and an
    // empty layer (the usual case while playing) needs none.
    if (showsAids() || paintedAids_)
        update();
}

// Has to cover each case paintEvent draws: one missing here would not make refresh repaint. The
// annotation being edited gets no outline, as the field lies over it.
bool CanvasOverlay::showsAids() const
{
    return state_.maskDraft || state_.selection.maskID || state_.hoveredPreviewMaskID
           || (state_.hoveredAnnotationID && state_.hoveredAnnotationID != state_.editingAnnotationID);
}

// Brings the field in line with the edited annotation. It hides when no edit runs, when the ID is
// not in the model, or when the annotation has no centre on the canvas.
void CanvasOverlay::placeField()
{
    const std::optional<QUuid> id = state_.editingAnnotationID;
    const auto& annotations = editor_.annotations();
    const auto it = id ? std::find_if(annotations.begin(), annotations.end(),
                                      [&](const Annotation& a) { return a.id == *id; })
                       : annotations.end();
    // A centre is asked for only when the annotation was found, so past the check below the
    // iterator can be dereferenced.
    const std::optional<QPointF> centre = it != annotations.end() ? editing_.annotationCenter(*id, viewSize())
                                                                   : std::nullopt;
    if (!centre) {
        if (field_->isVisible())
            field_->hide();
        return;
    }
    const QString text = QString::fromStdString(it->text);
    // Sizes follow the canvas height: at 400 high and a size factor of 1, the base is 20, the font
    // size 10 and the corner radius 4.
    const double base = height() * 0.05;
    const double scale = it->sizeFactor();
    const QSizeF size = CanvasEditing::chipSize(text, AnnotationAlign::Center, scale, base);
    // The cast truncates, so a canvas under 40 high at factor 1 would give 0; the size is held at
    // 1 or more.
    field_->setFont(sizedFont(field_->font(), std::max(1, static_cast<int>(base * scale * 0.5)), QFont::Medium));
    const int radius = static_cast<int>(base * scale * 0.2);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: rgba(0,0,0,173); color: rgba(255,255,255,242);"
                                         " border-radius: %1px; }")
                              .arg(radius));
    // setText moves the text cursor to the end, so it is skipped while the text matches; otherwise
    // a refresh would disturb typing in the middle.
    if (field_->text() != text)
        field_->setText(text);
    field_->setGeometry(QRectF(QPointF(centre->x() - size.width() / 2, centre->y() - size.height() / 2), size)
                            .toAlignedRect());
    if (!field_->isVisible())
        field_->show();
    if (state_.annEditFocused && !field_->hasFocus())
        field_->setFocus(Qt::OtherFocusReason);
}

void CanvasOverlay::paintEvent(QPaintEvent*)
{
    // Remembered so that the first refresh after the aids vanish still repaints once and wipes
    // them.
    paintedAids_ = showsAids();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Theme::accent();
    if (state_.maskDraft) {
        painter.setBrush(QColor(255, 255, 255, 20));
        painter.setPen(QPen(accent, 1.5));
        painter.drawRoundedRect(state_.maskDraft->adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
    }
    if (state_.selection.maskID) {
        if (const auto frame = editing_.maskFrame(*state_.selection.maskID, viewSize())) {
            strokeRounded(painter, frame->rect, frame->radius, accent, 1.5);
            for (const MaskHandle handle : allMaskHandles) {
                const QPointF p = maskHandlePoint(handle, frame->rect);
                painter.setPen(QPen(accent, 1.5));
                painter.setBrush(Qt::white);
                // Corners get circles of radius 4.25, edges get bars of 4 by 16 that lie along
                // their edge.
                switch (handle) {
                case MaskHandle::TopLeft:
                case MaskHandle::TopRight:
                case MaskHandle::BottomRight:
                case MaskHandle::BottomLeft: painter.drawEllipse(p, 4.25, 4.25); break;
                case MaskHandle::Left:
                case MaskHandle::Right: painter.drawRoundedRect(QRectF(p.x() - 2, p.y() - 8, 4, 16), 2, 2); break;
                case MaskHandle::Top:
                case MaskHandle::Bottom: painter.drawRoundedRect(QRectF(p.x() - 8, p.y() - 2, 16, 4), 2, 2); break;
                }
            }
        }
    }
    QColor faint = accent;
    faint.setAlphaF(0.6);
    // The selected mask already has its full-strength outline, so hovering it adds none.
    if (state_.hoveredPreviewMaskID && state_.hoveredPreviewMaskID != state_.selection.maskID)
        if (const auto frame = editing_.maskFrame(*state_.hoveredPreviewMaskID, viewSize()))
            strokeRounded(painter, frame->rect, frame->radius, faint, 1.5);
    if (state_.hoveredAnnotationID && state_.hoveredAnnotationID != state_.editingAnnotationID) {
        const auto& annotations = editor_.annotations();
        const auto it = std::find_if(annotations.begin(), annotations.end(),
                                     [&](const Annotation& a) { return a.id == *state_.hoveredAnnotationID; });
        if (it != annotations.end())
            if (const auto centre = editing_.annotationCenter(it->id, viewSize())) {
                const double base = height() * 0.05;
                // Same 5% base as the field, but measured with the annotation's own alignment
                // instead of a centred one.
                const QSizeF size = CanvasEditing::chipSize(QString::fromStdString(it->text),
                                                            it->resolvedAlignment(), it->sizeFactor(), base);
                const QRectF rect(*centre - QPointF(size.width() / 2, size.height() / 2), size);
                strokeRounded(painter, rect, base * it->sizeFactor() * 0.2, faint, 1.5);
            }
    }
}

CanvasEditing::Drag CanvasOverlay::dragTo(QPointF location, Qt::KeyboardModifiers modifiers) const
{
    return {start_, location, modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::AltModifier)};
}

// The outer optional tells whether the selected mask is hit at all, the inner one whether by a
// handle. A hidden overlay or a mask without a frame gives no grip.
std::optional<CanvasOverlay::MaskGrip> CanvasOverlay::maskGripAt(QPointF point) const
{
    if (!state_.selection.maskID || !isVisible())
        return std::nullopt;
    const auto frame = editing_.maskFrame(*state_.selection.maskID, viewSize());
    if (!frame)
        return std::nullopt;
    // Handles lie above the move area, the later handle on top.
    for (auto it = std::rbegin(allMaskHandles); it != std::rend(allMaskHandles); ++it)
        if (CanvasEditing::handleSquare(*it, frame->rect).contains(point))
            return MaskGrip{*it};
    if (CanvasEditing::moveArea(frame->rect).contains(point))
        return MaskGrip{std::nullopt};
    return std::nullopt;
}

bool CanvasOverlay::grabsSelectedMask(QPointF point) const
{
    return maskGripAt(point).has_value();
}

// Qt delivers a double click as press, release, double click, release, so the second press starts
// a gesture of its own that ends with a click count of 2. Other buttons return before any gesture
// field changes and leave a running drag alone.
void CanvasOverlay::press(QMouseEvent* event, int clickCount)
{
    if (event->button() != Qt::LeftButton)
        return;
    start_ = event->position();
    clickCount_ = clickCount;
    gesture_ = Gesture::Canvas;
    gestureMask_.reset();
    // The grip is decided once, at the press, so a resize keeps its handle even when the pointer
    // leaves the handle's square.
    if (const std::optional<MaskGrip> grip = maskGripAt(start_)) {
        gesture_ = grip->handle ? Gesture::MaskResize : Gesture::MaskMove;
        if (grip->handle)
            gestureHandle_ = *grip->handle;
        // A grip needs a selected mask, so the ID is set for both mask gestures, as the
        // dereferences here and in mouseMoveEvent require. Being a copy, it keeps the drag on this
        // mask if the selection changes.
        gestureMask_ = state_.selection.maskID;
    }
    // Each gesture gets its first change at the press itself; for a drag, start and location are
    // then equal and the translation is zero.
    switch (gesture_) {
    case Gesture::MaskResize:
        editing_.maskResizeChange(gestureHandle_, *gestureMask_, start_, viewSize());
        setCursor(maskHandleCursor(gestureHandle_));
        break;
    case Gesture::MaskMove:
        editing_.maskMoveChange(*gestureMask_, dragTo(start_, event->modifiers()), viewSize());
        setCursor(Qt::ClosedHandCursor);
        break;
    case Gesture::Canvas: editing_.canvasChange(dragTo(start_, event->modifiers()), viewSize()); break;
    case Gesture::None: break;
    }
    refresh();
}

void CanvasOverlay::mousePressEvent(QMouseEvent* event)
{
    press(event, 1);
}

void CanvasOverlay::mouseDoubleClickEvent(QMouseEvent* event)
{
    press(event, 2);
}

void CanvasOverlay::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF location = event->position();
    switch (gesture_) {
    case Gesture::None: updateHover(location); return;
    case Gesture::Canvas: editing_.canvasChange(dragTo(location, event->modifiers()), viewSize()); break;
    case Gesture::MaskMove: editing_.maskMoveChange(*gestureMask_, dragTo(location, event->modifiers()), viewSize()); break;
    case Gesture::MaskResize: editing_.maskResizeChange(gestureHandle_, *gestureMask_, location, viewSize()); break;
    }
    update();
}

void CanvasOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || gesture_ == Gesture::None)
        return;
    const QPointF location = event->position();
    switch (gesture_) {
    case Gesture::Canvas: editing_.canvasEnd(dragTo(location, event->modifiers()), clickCount_, viewSize()); break;
    // The mask gestures are not given the release point: their last position is the one sent by
    // the latest press or move.
    case Gesture::MaskMove: editing_.maskMoveEnd(); break;
    case Gesture::MaskResize: editing_.maskResizeEnd(); break;
    case Gesture::None: break;
    }
    // From here on moves count as hover again. The hover was not updated during the gesture, so it
    // is worked out at the release point.
    gesture_ = Gesture::None;
    updateHover(location);
}

void CanvasOverlay::updateHover(QPointF point)
{
    state_.hoveredMaskHandle.reset();
    state_.hoveredMaskInterior = false;
    if (state_.selection.maskID)
        if (const auto frame = editing_.maskFrame(*state_.selection.maskID, viewSize())) {
            // There is no break, so where squares overlap the last match wins, the same handle
            // maskGripAt finds by searching backwards.
            for (const MaskHandle handle : allMaskHandles)
                if (CanvasEditing::handleSquare(handle, frame->rect).contains(point))
                    state_.hoveredMaskHandle = handle;
            state_.hoveredMaskInterior =
                !state_.hoveredMaskHandle && CanvasEditing::moveArea(frame->rect).contains(point);
        }
    editing_.hover(point, viewSize());
    // Comes last, so that the cursor and the repaint check see the new hover.
    refresh();
}

void CanvasOverlay::leaveEvent(QEvent*)
{
    state_.hoveredMaskHandle.reset();
    state_.hoveredMaskInterior = false;
    editing_.hover(std::nullopt, viewSize());
    setCursor(Qt::ArrowCursor);
    // Repaints without asking showsAids, since the hover has just been cleared and its outlines
    // may still be on screen.
    update();
}

} // namespace ostrel

#include "moc_CanvasOverlay.cpp"
