#pragma once
// Editing on the composed preview: the geometry queries that relate canvas
// points to annotations, mask regions and the camera bubble, and the
// gestures that place, select, move, resize, duplicate and edit them.
//
// All positions are canvas points (origin top left of the fitted preview,
// y down) of a canvas of `viewSize`; every query builds a fresh mapping at
// the playhead, nothing is cached. Main thread only.

#include "canvas/CanvasMapper.h"
#include "canvas/CanvasState.h"
#include "canvas/TaskClock.h"

#include <QSizeF>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace ostrel {

class EditorModel;
class PlaybackTransport;

class CanvasEditing {
public:
    using MapperFactory = std::function<std::unique_ptr<CanvasMapper>(QSizeF viewSize)>;

    static constexpr double engageDistance = 4;
    static constexpr double clickDistance = 3;
    static constexpr double glideSeconds = 0.22;

    CanvasEditing(EditorModel& editor, CanvasState& state, PlaybackTransport& transport, TaskClock& clock,
                  MapperFactory mapper);
    ~CanvasEditing();

    void setVideoSize(QSizeF size) { videoSize_ = size; }
    QSizeF videoSize() const { return videoSize_; }

    // ---- Queries
    static QSizeF chipSize(const QString& text, AnnotationAlign alignment, double sizeScale, double baseLineHeight);
    std::optional<QPointF> annotationCenter(const QUuid& id, QSizeF viewSize) const;
    struct MaskFrame {
        QRectF rect;
        double radius = 0;
    };
    std::optional<MaskFrame> maskFrame(const QUuid& id, QSizeF viewSize) const;
    bool isOverCameraBubble(QPointF point, QSizeF viewSize) const;
    std::optional<QUuid> hitAnnotation(QPointF point, QSizeF viewSize) const;
    std::optional<QUuid> hitMask(QPointF point, QSizeF viewSize) const;
    // The selected mask's move area and handle squares, when it is shown.
    static QRectF moveArea(const QRectF& maskRect);
    static QRectF handleSquare(MaskHandle handle, const QRectF& maskRect);

    // Base hover at a point, or the pointer leaving (none).
    void hover(std::optional<QPointF> point, QSizeF viewSize);
    Qt::CursorShape viewerCursor() const;

    // ---- The canvas gesture
    struct Drag {
        QPointF start;
        QPointF location;
        bool shift = false;
        bool option = false; // Alt
        QSizeF translation() const { return {location.x() - start.x(), location.y() - start.y()}; }
    };
    void canvasChange(const Drag& drag, QSizeF viewSize);
    void canvasEnd(const Drag& drag, int clickCount, QSizeF viewSize);
    void commitAnnotationEdit();
    void setEditedText(const QString& text);
    void placeAnnotation(QPointF point, QSizeF viewSize);
    void snapCameraToNearestAnchor(QSizeF viewSize);
    bool glideRuns() const { return glideTask_ && glideTask_->isRunning(); }

    // ---- Masks
    void maskMoveChange(const QUuid& id, const Drag& drag, QSizeF viewSize);
    void maskMoveEnd();
    void maskResizeChange(MaskHandle handle, const QUuid& id, QPointF location, QSizeF viewSize);
    void maskResizeEnd();
    // An arrow key moves the selected region by one source pixel (Shift: ten).
    bool nudgeMask(Qt::Key key, bool shift);
    void placeMask(const QRectF& rect, QSizeF viewSize);
    void placeDefaultMask(QPointF point, QSizeF viewSize);
    std::pair<double, double> centeredSpan(double length) const;

private:
    std::unique_ptr<CanvasMapper> map(QSizeF viewSize) const { return mapper_(viewSize); }
    bool engage(const Drag& drag);
    // A new region with the defaults, a span around the playhead, selected.
    void appendMask(MaskRegion region);
    template <class Edit>
    void editMask(const QUuid& id, Edit edit);
    template <class Edit>
    void editAnnotation(const QUuid& id, Edit edit);

    EditorModel& editor_;
    CanvasState& state_;
    PlaybackTransport& transport_;
    TaskClock& clock_;
    MapperFactory mapper_;
    QSizeF videoSize_{1920, 1080};
    TaskPtr glideTask_;
};

} // namespace ostrel
