#pragma once
// What the timeline's pointer gestures and tools do: it turns presses,
// drags, releases, hovers and double clicks on the rows into edits of the
// editor model (one write of a list per change, only when it really changes)
// and of the tab's TimelineState, and asks the editor through its signals to
// seek, toggle playback, preview a frame or open the crop sheet.
//
// Coordinates are a row's: x from the row's left edge, y from its top, on a
// row `width` points wide. The widget maps its pointer events onto rows; the
// controller keeps the gesture in progress (press location, the item as it
// was at the press) and the hover state.
//
// Every seek that puts the playhead on the clips clears the hold offset and
// the parked pause first, so the playhead is drawn where the editor seeks.
// Main thread only.

#include "editor/EditorModel.h"
#include "timeline/TimelineDrags.h"
#include "timeline/TimelineLayout.h"
#include "timeline/TimelineRows.h"
#include "timeline/TimelineState.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>

#include <optional>

namespace ostrel {

class TimedTransition;

class TimelineController : public QObject {
    Q_OBJECT

public:
    TimelineController(EditorModel* model, TimelineState* state, QObject* parent = nullptr);

    EditorModel* model() const { return model_; }
    TimelineState* state() const { return state_; }

    // Whether the editor answers frame previews and crop requests; without
    // them hovering only moves the hover line and there is no crop tool.
    bool previewAvailable = true;
    bool cropAvailable = false;

    // A snapshot of every input of the layout, taken now.
    TimelineInputs inputs() const;
    TimelineLayout layout() const { return TimelineLayout(inputs()); }
    TimelineRows rows() const { return TimelineRows::of(inputs()); }
    // Zoom level handed to segments added by hand ("newSegmentLevel").
    static double defaultZoomLevel();
    ZoomSegment::Mode newSegmentMode() const;
    // Output time of the playhead with the intro hold, frame-accurate.
    QString playheadLabel() const;

    // ---- Pointer on the rows
    void press(TimelineRow row, QPointF point, double width, Qt::KeyboardModifiers modifiers);
    void move(QPointF point, double width);
    void release(QPointF point, double width);
    void doubleClick(TimelineRow row, QPointF point, double width, Qt::KeyboardModifiers modifiers);
    void hover(TimelineRow row, QPointF point, double width);
    void leave();
    bool dragging() const { return active_ != Gesture::None; }

    // ---- Context menus: what lies under a point, and the commands
    struct MenuTarget {
        enum class Kind { None, Clip, Dwell, Zoom, Annotation, Mask } kind = Kind::None;
        QUuid id;
    };
    MenuTarget menuTarget(TimelineRow row, QPointF point, double width) const;
    bool canMergeSelection() const;
    void mergeSelectedClips();
    void deleteDwell(const QUuid& id);
    void deleteZoomSegment(const QUuid& id);
    void deleteAnnotation(const QUuid& id);
    void deleteMask(const QUuid& id);

    // ---- Toolbar
    void jumpToStart();
    void jumpToEnd();
    void togglePlay() { Q_EMIT togglePlayRequested(); }
    void toggleLoop() { state_->setLoopEnabled(!state_->loopEnabled()); }
    void toggleCutMode();
    void toggleDwellMode();
    void cancelTools(); // Escape: the pause tool goes off
    void clearSelectionFromToolbar();
    void requestCrop() { Q_EMIT cropRequested(); }

    // ---- Edits the gestures make, also callable directly
    void split(double t);
    void insertDwell(double t);
    void addSegment(double t);
    void clampZoomSegments(double from, double to);

    // ---- View state
    std::optional<double> hoverX() const { return hoverX_; }
    std::optional<QUuid> hoveredClipID() const { return hoveredClipID_; }
    std::optional<QUuid> hoveredZoomID() const { return hoveredZoomID_; }
    std::optional<QUuid> hoveredAnnID() const { return hoveredAnnID_; }
    std::optional<QUuid> hoveredMaskID() const { return hoveredMaskID_; }
    std::optional<QUuid> hoveredDwellID() const { return hoveredDwellID_; }
    const std::optional<ClipDrag>& clipDrag() const { return clipDrag_; }
    const std::optional<ZoomDrag>& zoomDrag() const { return zoomDrag_; }
    const std::optional<AnnDrag>& annDrag() const { return annDrag_; }
    const std::optional<MaskDrag>& maskDrag() const { return maskDrag_; }
    const std::optional<Dwell>& dwellDragOriginal() const { return dwellDragOriginal_; }
    Qt::CursorShape cursor() const { return cursor_; }
    // How far the block of `id` has faded into its hovered look: 0 to 1,
    // ease-in-out over 0.15 s as the pointer comes and goes.
    double hoverProgress(const QUuid& id) const;

    double timelineZoom() const { return timelineZoom_; }
    // Held within 1 … 4.
    void setTimelineZoom(double zoom);

Q_SIGNALS:
    void seekRequested(double seconds);
    void togglePlayRequested();
    void previewFrameRequested(double seconds);
    void previewEnded();
    void cropRequested();
    void timelineZoomChanged(double zoom);
    // The view state changed (hover, drags): repaint.
    void viewChanged();

private:
    enum class Gesture { None, Scrub, RulerDrag, Clip, Dwell, Zoom, ZoomBackground, Annotation, Mask, LaneScrub, Tap };

    void seekOnClips(double t);
    void pauseIfPlaying();
    void preview(std::optional<double> t);
    void scrubTo(double x, double width);
    void clipChange(QPointF point, double width);
    void zoomChange(QPointF point, double width);
    void annChange(QPointF point, double width);
    void maskChange(QPointF point, double width);
    using BlockKind = MenuTarget::Kind;
    // The block under a point on a row and where it is drawn.
    struct BlockHit {
        BlockKind kind = BlockKind::None;
        QUuid id;
        QRectF block;
    };
    // The topmost block under point: what a hover, a context menu and a
    // press on the row all take.
    std::optional<BlockHit> blockAt(TimelineRow row, QPointF point, double width) const;
    void hoverBlocks(TimelineRow row, QPointF point, double width);
    void setHoverX(std::optional<double> x);
    void fadeHoverTo(std::optional<QUuid> hovered);
    bool pressTrack(QPointF point, double width, Qt::KeyboardModifiers modifiers);
    bool pressZoomLane(QPointF point, double width, Qt::KeyboardModifiers modifiers);
    bool pressAnnotationLane(QPointF point, double width, Qt::KeyboardModifiers modifiers);
    bool pressMaskLane(QPointF point, double width);
    bool onLaneBackground(double x, double width) const;

    QPointer<EditorModel> model_;
    QPointer<TimelineState> state_;

    Gesture active_ = Gesture::None;
    QPointF pressPoint_;

    std::optional<double> hoverX_;
    std::optional<QUuid> hoveredClipID_;
    std::optional<QUuid> hoveredZoomID_;
    std::optional<QUuid> hoveredAnnID_;
    std::optional<QUuid> hoveredMaskID_;
    std::optional<QUuid> hoveredDwellID_;
    std::optional<ClipDrag> clipDrag_;
    std::optional<ZoomDrag> zoomDrag_;
    std::optional<AnnDrag> annDrag_;
    std::optional<MaskDrag> maskDrag_;
    std::optional<Dwell> dwellDragOriginal_;
    double timelineZoom_ = 1.0;
    Qt::CursorShape cursor_ = Qt::ArrowCursor;
    std::optional<QUuid> fadingIn_;
    std::optional<QUuid> fadingOut_;
    TimedTransition* hoverIn_;
    TimedTransition* hoverOut_;
};

} // namespace ostrel
